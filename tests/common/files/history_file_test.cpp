#include "common/files/history_file.h"

#include "common/files/calendar.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"
#include "tests/common/files/history_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr int16_t friday = 3651;  // 12/29/89
constexpr int16_t today = 3819;   // 06/15/90, a Friday (QOR_TODAY of the fixture)

using HistoryFileTest = HistoryDirTest;

TEST(HistoryRecordTest, FieldTableMatchesTheSlotEncoding) {
    for (int f = 0; f < day_field_count; ++f) {
        SCOPED_TRACE(day_fields[static_cast<size_t>(f)].name);
        DayRecord r;
        const DayFieldKind kind = day_fields[static_cast<size_t>(f)].kind;
        const double value = kind == DayFieldKind::count ? 0x1234 : kind == DayFieldKind::volume ? 0x123456 : 12345.67;
        set_day_field(r, f, value);
        EXPECT_EQ(day_field_value(r, f), kind == DayFieldKind::price ? static_cast<double>(12345.67f) : value);
        Block b{};
        encode_day(b, 46, r);
        const int at = 46 + day_fields[static_cast<size_t>(f)].offset;
        const char* expected = kind == DayFieldKind::count ? "34 12" : kind == DayFieldKind::volume ? "56 34 12" : "87 d6 12";
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + (kind == DayFieldKind::count ? 2 : 3)),
                  hex_bytes(expected));
        // Nothing else in the block was written.
        int written = 0;
        for (uint8_t byte : b) written += byte != 0;
        EXPECT_EQ(written, kind == DayFieldKind::count ? 2 : 3);
        EXPECT_EQ(decode_day(b, 46), r);
    }
}

// The slot's prices are read as single-precision quotients of their hundredths: for every
// count a field can hold that must be the double-precision quotient rounded to single
// precision, as the checked field reader gives it.
TEST(HistoryRecordTest, EveryPriceDecodesAsItsHundredthsInDoublePrecision) {
    Block b{};
    const int at = 46 + day_fields[10].offset;  // djia_close of slot 1
    for (int32_t n = 0; n <= day_hundredths_max; ++n) {
        put_count24(b, at, n);
        const float decoded = decode_day(b, 46).djia_close;
        const auto expected = static_cast<float>(get_price24(b, at));
        if (decoded != expected) {
            ADD_FAILURE() << n << " hundredths decode as " << decoded << ", not " << expected;
            break;
        }
    }
}

// A slot that runs past the end of the buffer gives the fields that fit and zeros for the
// rest, both ways.
TEST(HistoryRecordTest, ASlotCutShortKeepsTheFieldsThatFit) {
    DayRecord full;
    for (int f = 0; f < day_field_count; ++f) set_day_field(full, f, 100 + f);
    Block b{};
    constexpr int at = 480;  // 32 bytes to the block's end: advances to nyse_high fit
    encode_day(b, at, full);
    const DayRecord r = decode_day(b, at);
    for (int f = 0; f < day_field_count; ++f) {
        const DayField& field = day_fields[static_cast<size_t>(f)];
        const bool fits = at + field.offset + (field.kind == DayFieldKind::count ? 2 : 3) <= block_bytes;
        EXPECT_EQ(day_field_value(r, f), fits ? day_field_value(full, f) : 0) << field.name;
    }
    EXPECT_EQ(decode_day(b, -1), DayRecord{});
    EXPECT_EQ(decode_day(b, block_bytes), DayRecord{});
}

TEST(HistoryRecordTest, SlotsAndDaysAreInverse) {
    for (int16_t first : {friday, int16_t(3654), int16_t(-3647), int16_t(-8)}) {
        SCOPED_TRACE(first);
        for (int32_t slot = 0; slot < 400; ++slot) {
            const int16_t d = history_day_of_slot(first, slot);
            ASSERT_LE(d % 7 < 0 ? d % 7 + 7 : d % 7, day_friday) << "slot " << slot;
            ASSERT_EQ(history_slot_of(first, d), slot);
        }
    }
}

TEST_F(HistoryFileTest, DaysAfterAFridayAddressTheirSlots) {
    struct Case {
        int16_t day;
        const char* what;
        size_t file_offset;
    };
    const Case cases[] = {
        {3654, "the Monday after first_date", 46},
        {3652, "the Saturday: the following Monday's slot", 46},
        {3653, "the Sunday: the following Monday's slot", 46},
        {3658, "the fifth weekday", 5 * 46},
        {3665, "the tenth weekday: last slot of block 1", 10 * 46},
        {3668, "the eleventh weekday: slot 0 of block 2", 512},
        {3669, "the twelfth weekday", 512 + 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryImage image(friday, friday, 3);
        image.blocks.resize(3);
        image.write(path());
        int16_t first = 0, last = 0, count = 0;
        const int h = open_history(&first, &last, &count);
        ASSERT_GE(h, 0);
        EXPECT_EQ(first, friday);
        EXPECT_EQ(count, 3);
        DayRecord r = market_day(2012.5f);
        ASSERT_EQ(write_day(h, first, c.day, r), 0);
        DayRecord back;
        ASSERT_EQ(read_day(h, first, c.day, 0, &back, &count), 0);
        EXPECT_EQ(back, r);
        ASSERT_EQ(close_history(h, last, last), 0);
        const std::string bytes = read_file(path());
        // The record, and nothing but the record, changed.
        HistoryImage expected(friday, friday, 3);
        expected.blocks.resize(3);
        encode_day(expected.blocks[c.file_offset / 512], static_cast<int>(c.file_offset % 512), r);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.bytes());
    }
}

TEST_F(HistoryFileTest, DaysUpToFirstDateHaveNoSlot) {
    HistoryImage image(friday, 3700, -1);
    image.put(3654, market_day(2700));
    image.write(path());
    const std::string before = read_file(path());
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    for (int16_t d : {friday, int16_t(friday - 1), int16_t(friday - 3), int16_t(friday - 12), int16_t(-32768)}) {
        SCOPED_TRACE(d);
        DayRecord r = market_day(1234);
        EXPECT_EQ(read_day(h, first, d, 0, &r, &count), history_no_slot);
        EXPECT_EQ(r, market_day(1234));  // left as it was
        EXPECT_EQ(write_day(h, first, d, market_day(999)), history_no_slot);
    }
    ASSERT_EQ(close_history(h, last, last), 0);
    EXPECT_EQ(read_file(path()), before);  // the header slot was never written
}

TEST_F(HistoryFileTest, PricesKeepTwoDecimalsRoundedHalfUp) {
    struct Case {
        float close;
        int32_t stored;
        float read_back;
    };
    const Case cases[] = {
        {2012.335f, 201233, 2012.33f},  // 2012.3349609375 in single precision
        {12.345f, 1235, 12.35f},
        {0.004f, 0, 0.0f},
        {2999.995f, 300000, 3000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        HistoryImage(friday, friday, 1).write(path());
        int16_t first = 0, last = 0, count = 0;
        const int h = open_history(&first, &last, &count);
        ASSERT_GE(h, 0);
        DayRecord r;
        r.djia_close = c.close;
        ASSERT_EQ(write_day(h, first, 3655, r), 0);
        DayRecord back;
        ASSERT_EQ(read_day(h, first, 3655, 0, &back, &count), 0);
        EXPECT_EQ(back.djia_close, c.read_back);
        ASSERT_EQ(close_history(h, last, last), 0);
        const std::string bytes = read_file(path());
        const auto at = static_cast<size_t>(2 * 46 + 25);
        EXPECT_EQ(get_count24(std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + at, 3), 0), c.stored);
    }
}

// A day's slot goes to the file and back byte for byte, its prices as whole hundredths:
// up to the highest, 167772.15, which the single-precision record cannot carry (its
// nearest float stores one past the 24-bit limit).
TEST_F(HistoryFileTest, SlotsKeepEveryCent) {
    HistoryImage(friday, friday, 1).write(path());
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    DaySlot slot{};
    const int32_t values[day_field_count] = {32767, 1, 0, 7, 8, 16777215, 2, 3,
                                             16777215, 13107212, 201234, 1, 2, 3, 4440126, 0, 99};
    for (int f = 0; f < day_field_count; ++f) set_slot_field(slot, f, values[f]);
    ASSERT_EQ(write_day_slot(h, first, 3655, slot), 0);
    DaySlot back{};
    ASSERT_EQ(read_day_slot(h, first, 3655, &back, &count), 0);
    EXPECT_EQ(back, slot);
    for (int f = 0; f < day_field_count; ++f) EXPECT_EQ(slot_field(back, f), values[f]) << day_fields[static_cast<size_t>(f)].name;
    EXPECT_EQ(read_day_slot(h, first, first, &back, &count), history_no_slot);
    ASSERT_EQ(close_history(h, last, last), 0);
    const std::string bytes = read_file(path());
    EXPECT_EQ(bytes.substr(2 * 46, 46), std::string(slot.begin(), slot.end()));
    // Through the record the highest price would not survive.
    DaySlot through{};
    encode_day(through, 0, decode_day(slot, 0));
    EXPECT_NE(slot_field(through, 8), 16777215);
}

TEST_F(HistoryFileTest, TheCacheReadsEachBlockOnce) {
    HistoryImage image(friday, friday, -1);
    for (int16_t d = 3654; d < 3720; d = next_trading_day(d)) image.put(d, market_day(static_cast<float>(d)));
    image.write(path());
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    struct Step {
        int16_t day;
        int use_cache;
        long reads;  // block reads this step makes
    };
    const Step steps[] = {
        {3668, 0, 1},  // block 2, first read
        {3669, 1, 0},  // same block, cached
        {3682, 1, 0},  // last slot of block 2
        {3683, 1, 1},  // block 3
        {3668, 1, 1},  // back to block 2
        {3668, 0, 1},  // use_cache 0 always reads
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.day);
        const long before = history_stats().block_reads;
        DayRecord r;
        ASSERT_EQ(read_day(h, first, s.day, s.use_cache, &r, &count), 0);
        EXPECT_EQ(history_stats().block_reads - before, s.reads);
        EXPECT_EQ(r.djia_close, static_cast<float>(s.day));
    }
    // A write keeps the cached block true to the file.
    ASSERT_EQ(write_day(h, first, 3669, market_day(5000)), 0);
    DayRecord r;
    ASSERT_EQ(read_day(h, first, 3669, 1, &r, &count), 0);
    EXPECT_EQ(r, market_day(5000));
    ASSERT_EQ(close_history(h, last, last), 0);
}

TEST_F(HistoryFileTest, BlocksReadAheadStayTrueToTheFile) {
    // Days in eight blocks, read backwards as the loaders read them, then forwards;
    // writes in between, through this handle and through another one, must show.
    HistoryImage image(friday, friday, -1);
    for (int16_t d = 3654; d < 3750; d = next_trading_day(d)) image.put(d, market_day(static_cast<float>(d)));
    image.write(path());
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    DayRecord r;
    for (int16_t d = 3745; d > 3654; --d) {
        if (!is_trading_day(d, program().parameters.holidays)) continue;
        ASSERT_EQ(read_day(h, first, d, 1, &r, &count), 0);
        ASSERT_EQ(r.djia_close, static_cast<float>(d)) << d;
    }
    // A block of the run that is not the cached one is written, then read again.
    ASSERT_EQ(write_day(h, first, 3700, market_day(7000)), 0);
    ASSERT_EQ(read_day(h, first, 3700, 1, &r, &count), 0);
    EXPECT_EQ(r, market_day(7000));
    for (int16_t d = 3655; d < 3746; d = next_trading_day(d)) {
        ASSERT_EQ(read_day(h, first, d, 1, &r, &count), 0);
        ASSERT_EQ(r.djia_close, d == 3700 ? 7000.0f : static_cast<float>(d)) << d;
    }
    ASSERT_EQ(close_history(h, last, last), 0);
    // Opening the file again reads what is on disk, not what an earlier run held.
    HistoryImage changed = image;
    changed.put(3745, market_day(9000));
    changed.write(path());
    const int again = open_history(&first, &last, &count);
    ASSERT_GE(again, 0);
    ASSERT_EQ(read_day(again, first, 3745, 0, &r, &count), 0);
    EXPECT_EQ(r.djia_close, 9000.0f);
    ASSERT_EQ(close_history(again, last, last), 0);
}

TEST_F(HistoryFileTest, TheCacheNeverCarriesOverToTheNextFile) {
    for (float close : {1000.0f, 2000.0f}) {
        HistoryImage image(friday, friday, 2);
        image.put(3668, market_day(close));
        image.write(path());
        int16_t first = 0, last = 0, count = 0;
        const int h = open_history(&first, &last, &count);
        ASSERT_GE(h, 0);
        DayRecord r;
        ASSERT_EQ(read_day(h, first, 3668, 1, &r, &count), 0);
        EXPECT_EQ(r.djia_close, close);
        ASSERT_EQ(close_history(h, last, last), 0);
    }
}

TEST_F(HistoryFileTest, CloseRaisesLastDateOnlyWhenLater) {
    struct Case {
        int16_t last_used;
        int16_t header_after;
    };
    constexpr Case cases[] = {{3700, 3700}, {3699, 3700}, {3701, 3701}, {-5, 3700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_used);
        HistoryImage image(friday, 3700, 2);
        image.put(3700, market_day(2600));
        image.write(path());
        const std::string before = read_file(path());
        int16_t first = 0, last = 0, count = 0;
        const int h = open_history(&first, &last, &count);
        ASSERT_GE(h, 0);
        ASSERT_EQ(close_history(h, last, c.last_used), 0);
        std::string after = read_file(path());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(get_signed_word(std::span(reinterpret_cast<const uint8_t*>(after.data()), 4), 2), c.header_after);
        after[2] = before[2];
        after[3] = before[3];
        EXPECT_EQ(after, before);  // nothing but last_date moved
    }
}

TEST_F(HistoryFileTest, ReadingPastTheEndAddsZeroBlocks) {
    HistoryImage image(friday, 3660, 2);
    image.blocks.resize(2);
    image.put(3660, market_day(2700));
    image.write(path());
    const std::string before = read_file(path());
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    DayRecord r = market_day(1);
    const int16_t far_day = history_day_of_slot(friday, 4 * 11 + 3);  // block 5
    ASSERT_EQ(read_day(h, first, far_day, 1, &r, &count), 0);
    EXPECT_EQ(r, DayRecord{});
    EXPECT_EQ(count, 5);
    ASSERT_EQ(close_history(h, last, last), 0);
    const std::string after = read_file(path());
    ASSERT_EQ(after.size(), 5u * 512);
    EXPECT_EQ(get_word(std::span(reinterpret_cast<const uint8_t*>(after.data()), 10), 8), 5);
    EXPECT_EQ(after.substr(512, 512), before.substr(512, 512));  // the data block is kept
    EXPECT_EQ(after.substr(1024), std::string(3 * 512, '\0'));
}

// A header whose count is 0 gets it from where the data ends.  When some field (new
// lows, say) is 0 on the last days, that end lies before the file's last blocks; those
// blocks must keep their data however the file is read afterwards.
TEST_F(HistoryFileTest, AnUnknownCountNeverZeroesBlocksThatHoldData) {
    HistoryImage image(friday, today, 0);
    std::vector<int16_t> days;
    for (int16_t d = 3654; d <= today; d = next_trading_day(d)) days.push_back(d);
    for (size_t k = 0; k < days.size(); ++k) {
        DayRecord r = market_day(2500.0f + static_cast<float>(k));
        if (k + 30 >= days.size()) r.new_lows = 0;  // the last 30 days had no new lows
        image.put(days[k], r);
    }
    image.write(path());
    const std::string before = read_file(path());
    const int16_t run_start = days[days.size() - 30];

    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    EXPECT_EQ(last, today);  // the caller gets the header's own last_date
    EXPECT_EQ(count, static_cast<int16_t>(image.blocks.size()));  // never below the blocks held
    for (size_t k = 0; k < days.size(); ++k) {
        DayRecord r;
        ASSERT_EQ(read_day(h, first, days[k], 1, &r, &count), 0);
        ASSERT_EQ(r.djia_close, 2500.0f + static_cast<float>(k)) << day_to_text(days[k]);
    }
    ASSERT_EQ(close_history(h, last, last), 0);

    const std::string after = read_file(path());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(512), before.substr(512));
    const auto* header = reinterpret_cast<const uint8_t*>(after.data());
    EXPECT_EQ(get_word(std::span(header, 10), 8), static_cast<int16_t>(image.blocks.size()));
    EXPECT_EQ(get_signed_word(std::span(header, 10), 2), run_start);  // complete data ends there
}

TEST_F(HistoryFileTest, FindDataEndStopsWhereSomeFieldRunsOut) {
    struct Case {
        const char* what;
        const char* today_text;
        int zero_field;      // field left 0 on the last days (-1 none)
        int zero_days;       // how many
        int16_t data_until;  // last day with data
        int16_t expected;
    };
    const Case cases[] = {
        {"complete to today", "06/15/1990", -1, 0, today, today},
        {"today a Saturday: the Friday before", "06/16/1990", -1, 0, today, today},
        {"no new lows on the last 3 days", "06/15/1990", 4, 3, today, 3817},
        {"data ends before today", "06/15/1990", -1, 0, 3812, 3815},
        {"unchanged volume never 1: stops at first_date", "06/15/1990", 7, 1000, today, 3654},
        {"empty file", "06/15/1990", -1, 0, 0, 3654},
        {"today before first_date", "12/01/1989", -1, 0, today, 3654},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("QOR_TODAY", c.today_text, 1);
        HistoryImage image(friday, today, -1);
        std::vector<int16_t> days;
        for (int16_t d = 3654; d <= c.data_until; d = next_trading_day(d)) days.push_back(d);
        for (size_t k = 0; k < days.size(); ++k) {
            DayRecord r = market_day(2600);
            if (c.zero_field >= 0 && k + static_cast<size_t>(c.zero_days) >= days.size()) set_day_field(r, c.zero_field, 0);
            image.put(days[k], r);
        }
        image.write(path());
        int16_t first = 0, last = 0, count = 0;
        const int h = open_history(&first, &last, &count);
        ASSERT_GE(h, 0);
        EXPECT_EQ(find_data_end(h, first), c.expected) << day_to_text(find_data_end(h, first));
        ASSERT_EQ(close_history(h, last, last), 0);
    }
}

TEST_F(HistoryFileTest, AnUnknownCountIsWorkedOutAndWrittenBack) {
    HistoryImage image(friday, 3900, 0);  // last_date later than the data
    for (int16_t d = 3654; d <= today; d = next_trading_day(d)) image.put(d, market_day(2600));
    image.write(path());
    int16_t first = 0, last = 0, count = 0;
    int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    const int16_t expected = static_cast<int16_t>(history_slot_of(friday, today) / 11 + 1);
    EXPECT_EQ(count, expected);
    EXPECT_EQ(last, 3900);
    ASSERT_EQ(close_history(h, last, last), 0);
    // The next open finds the count and the lowered last_date in the header.
    h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    EXPECT_EQ(count, expected);
    EXPECT_EQ(last, today);
    ASSERT_EQ(close_history(h, last, last), 0);
}

// A damaged count below 0 is worked out like an unknown one; counted from it, the
// zero blocks would start at the header.
TEST_F(HistoryFileTest, ANegativeCountIsWorkedOutAndNothingIsZeroed) {
    HistoryImage image(friday, today, -1);
    for (int16_t d = 3654; d <= today; d = next_trading_day(d)) image.put(d, market_day(2600));
    std::vector<uint8_t> bytes = image.bytes();
    bytes[8] = bytes[9] = 0xFF;  // block_count -1
    write_file(path(), bytes);
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    EXPECT_EQ(count, static_cast<int16_t>(image.blocks.size()));
    DayRecord r;
    ASSERT_EQ(read_day(h, first, 3654, 0, &r, &count), 0);
    EXPECT_EQ(r, market_day(2600));
    ASSERT_EQ(close_history(h, last, last), 0);
    const std::string after = read_file(path());
    EXPECT_EQ(after.substr(10), std::string(bytes.begin() + 10, bytes.end()));
}

TEST_F(HistoryFileTest, FilesThatCannotServeAreRefused) {
    struct Case {
        const char* what;
        const char* hex;  // nullptr: no file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"shorter than a header", "cb 0e cb 0e 00 00 00 00 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path());
        if (c.hex != nullptr) write_file(path(), hex_bytes(c.hex));
        int16_t first = 7, last = 7, count = 7;
        EXPECT_EQ(open_history(&first, &last, &count), history_io_error);
    }
}

TEST_F(HistoryFileTest, FailedWritesAreReported) {
    HistoryImage image(friday, 3660, 2);
    image.blocks.resize(2);
    image.write(path());
    const std::vector<uint8_t> before = image.bytes();
    int16_t first = 0, last = 0, count = 0;
    int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    host_fail_nth_write(1);
    EXPECT_EQ(write_day(h, first, 3660, market_day(2700)), history_io_error);
    host_fail_nth_write(1);
    DayRecord r = market_day(3);
    EXPECT_EQ(read_day(h, first, history_day_of_slot(friday, 40), 0, &r, &count), history_io_error);
    EXPECT_EQ(r, DayRecord{});
    host_fail_nth_write(1);
    EXPECT_EQ(close_history(h, last, 3700), history_io_error);
    EXPECT_LT(dos_close(h), 0);  // closed all the same
    EXPECT_EQ(read_file(path()), std::string(before.begin(), before.end()));
}

}  // namespace
