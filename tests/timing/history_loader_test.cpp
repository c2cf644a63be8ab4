#include "timing/history_loader.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/program_settings.h"
#include "tests/common/files/history_fixture.h"
#include "timing/series/series_table.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

constexpr int16_t first_friday = 3231;  // 11/04/88
constexpr int16_t last_friday = 3819;   // 06/15/90
constexpr int16_t good_friday = 3756;   // 04/13/90
constexpr int16_t memorial_day = 3801;  // 05/28/90
constexpr int16_t empty_thursday = 3790;  // 05/17/90: a weekday left without data
constexpr float chart_unit = 18.0f;

// Every weekday from the Monday after first_friday to last_friday has a record (the
// listed holidays too: the loader must not read them), except empty_thursday.
struct LoaderTest : HistoryDirTest {
    std::vector<int16_t> days;  // the weekdays that hold data, oldest first
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();

    void SetUp() override {
        HistoryDirTest::SetUp();
        program().parameters.holidays.day[2] = good_friday;
        program().parameters.holidays.day[3] = memorial_day;
    }
    HistoryImage dense_history(int16_t first = first_friday, int16_t last = last_friday) {
        HistoryImage image(first, last, -1);
        days.clear();
        for (int16_t d = static_cast<int16_t>(first + 1); d <= last; ++d) {
            if (d % 7 > day_friday || d == empty_thursday) continue;
            days.push_back(d);
            image.put(d, market_day(2000.0f + static_cast<float>(d - first) / 100.0f));
        }
        return image;
    }
    // The trading days with data up to end, newest first.
    std::vector<int16_t> loaded_days(int16_t end) const {
        std::vector<int16_t> out;
        for (auto it = days.rbegin(); it != days.rend(); ++it)
            if (*it <= end && is_trading_day(*it, program().parameters.holidays)) out.push_back(*it);
        return out;
    }
};

TEST_F(LoaderTest, SlotsHoldTheTradingDaysWithData) {
    dense_history().write(path());
    struct Case {
        const char* what;
        int16_t end_date;
        int16_t newest, second;
    };
    const Case cases[] = {
        {"end on a Friday", last_friday, last_friday, 3818},
        {"end on a Saturday: the Friday before", 3820, last_friday, 3818},
        {"end on a Sunday", 3821, last_friday, 3818},
        {"a listed Monday holiday takes no slot", 3802, 3802, 3798},
        {"a listed Good Friday takes no slot, though the file has data for it", 3757, 3755, 3754},
        {"a weekday without data is skipped", 3791, 3791, 3789},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load_history(*ws, history_slots, c.end_date, chart_unit), load_ok);
        EXPECT_EQ(ws->day_date[345], c.newest);
        EXPECT_EQ(ws->day_date[344], c.second);
        const std::vector<int16_t> expected = loaded_days(c.end_date);
        for (int k = 345; k >= 0; --k) {
            const auto i = static_cast<size_t>(k);
            ASSERT_EQ(ws->day_date[i], expected[static_cast<size_t>(345 - k)]) << "slot " << k;
            const float close = 2000.0f + static_cast<float>(ws->day_date[i] - first_friday) / 100.0f;
            ASSERT_EQ(ws->djia_close[i], market_day(close).djia_close);
            ASSERT_EQ(ws->chart_close[i], ws->djia_close[i]);
            ASSERT_EQ(ws->chart_high[i], ws->djia_high[i]);
            ASSERT_EQ(ws->chart_low[i], ws->djia_low[i]);
            ASSERT_EQ(ws->total_volume[i], ws->adv_volume[i] + ws->dec_volume[i] + ws->unch_volume[i]);
        }
    }
}

TEST_F(LoaderTest, DaysUpToFirstDateBecomeFillerSlots) {
    // first_date 100 weekdays before the end date; one listed holiday among the data
    // days and one among the filler days.
    const int16_t first = history_day_of_slot(0, weekday_number(last_friday) - 100);
    program().parameters.holidays.day[4] = 3732;                               // 03/20/90, among the data days
    program().parameters.holidays.day[5] = static_cast<int16_t>(first - 14);   // a weekday among the filler days
    ASSERT_LE(program().parameters.holidays.day[5] % 7, day_friday);
    dense_history(first).write(path());
    ASSERT_EQ(load_history(*ws, history_slots, last_friday, chart_unit), load_ok);

    const std::vector<int16_t> with_data = loaded_days(last_friday);
    ASSERT_LT(with_data.size(), 100u);  // three holidays and the empty Thursday fall inside
    ASSERT_GT(with_data.size(), 94u);
    int k = 345;
    for (int16_t d : with_data) ASSERT_EQ(ws->day_date[static_cast<size_t>(k--)], d);
    // The rest: the weekdays from first_date back, holidays skipped, zeros elsewhere.
    int16_t d = first;
    for (; k >= 0; --k) {
        while (!is_trading_day(d, program().parameters.holidays)) --d;
        const auto i = static_cast<size_t>(k);
        ASSERT_EQ(ws->day_date[i], d) << "slot " << k;
        for (const SeriesEntry& e : history_series_table) {
            if (std::string_view(e.name) == "day_date" || std::string_view(e.name) == "volume_avg") continue;
            ASSERT_EQ(series_value(*ws, e, k), 0.0) << e.name << " slot " << k;
        }
        --d;
    }
}

// A first_date on a weekend: the Monday after it shares the header's slot, so it holds no
// day and takes no slot; the weekdays after it do, and the filler days start with the
// Friday before first_date.
TEST_F(LoaderTest, AWeekendFirstDateLeavesTheMondayAfterItWithoutData) {
    for (const int16_t first : {static_cast<int16_t>(first_friday + 1), static_cast<int16_t>(first_friday + 2)}) {
        SCOPED_TRACE(first == first_friday + 1 ? "Saturday" : "Sunday");
        HistoryImage image(first, static_cast<int16_t>(first_friday + 12), -1);
        const int16_t monday = first_friday + 3;
        for (int16_t d = monday + 1; d <= first_friday + 12; d = next_trading_day(d)) image.put(d, market_day(2000));
        image.write(path());
        const HistoryBlocks memory{image.first_date, image.last_date, image.blocks};
        const HistoryDays decoded = decode_history_days(memory, program().parameters.holidays);
        auto other = std::make_unique<Workspace>();
        ASSERT_EQ(load_history(*ws, history_slots, static_cast<int16_t>(monday + 2), chart_unit), load_ok);
        ASSERT_EQ(load_history_days(*other, decoded, history_slots, static_cast<int16_t>(monday + 2), chart_unit), load_ok);
        EXPECT_EQ(std::memcmp(ws.get(), other.get(), sizeof(Workspace)), 0);
        EXPECT_EQ(ws->day_date[345], monday + 2);
        EXPECT_EQ(ws->day_date[344], monday + 1);
        EXPECT_EQ(ws->day_date[343], first_friday);  // a filler: the Monday took no slot
        EXPECT_EQ(ws->djia_close[343], 0);
        EXPECT_EQ(ws->day_date[342], first_friday - 1);
    }
}

TEST_F(LoaderTest, BoundsComeFromTheDisplayedDays) {
    struct Case {
        const char* what;
        int slot;          // slot whose day is changed (-1: none)
        int field;         // day field set there
        float value;
        float djia_floor, djia_ceiling, nyse_floor, nyse_ceiling, sp_floor, sp_ceiling;
    };
    constexpr int dj_high = 8, dj_low = 9, ny_high = 11, ny_low = 12, sp_high = 14, sp_low = 15;
    const Case cases[] = {
        {"all days alike", -1, 0, 0, 1990, 2000, 145, 155, 245, 250},
        {"a DJIA high of 2012.50 gives 2015", 335, dj_high, 2012.50f, 1990, 2015, 145, 155, 245, 250},
        {"a DJIA high of exactly 2015.00 stays 2015", 300, dj_high, 2015.00f, 1990, 2015, 145, 155, 245, 250},
        {"an NYSE high of 160.00 gives 165", 200, ny_high, 160.00f, 1990, 2000, 145, 165, 245, 250},
        {"a DJIA low of 0 never lowers the floor", 320, dj_low, 0, 1990, 2000, 145, 155, 245, 250},
        {"a DJIA low of 1987.50 lowers it to 1985", 345, dj_low, 1987.5f, 1985, 2000, 145, 155, 245, 250},
        {"an NYSE low of 0 lowers its floor to 0", 320, ny_low, 0, 1990, 2000, 0, 155, 245, 250},
        {"an S&P low of 0 lowers its floor to 0", 201, sp_low, 0, 1990, 2000, 145, 155, 0, 250},
        {"an S&P high of 251 gives 255", 210, sp_high, 251, 1990, 2000, 145, 155, 245, 255},
        {"a warm-up day does not count", 199, dj_high, 5000, 1990, 2000, 145, 155, 245, 250},
        {"nor does a warm-up low of 0", 150, ny_low, 0, 1990, 2000, 145, 155, 245, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryImage image(first_friday, last_friday, -1);
        days.clear();
        for (int16_t d = first_friday + 1; d <= last_friday; d = next_trading_day(d)) days.push_back(d);
        for (size_t n = 0; n < days.size(); ++n) {
            DayRecord r;
            r.advances = 900;
            r.declines = 600;
            r.adv_volume = 70000;
            r.dec_volume = 50000;
            r.djia_high = 2000, r.djia_low = 1990, r.djia_close = 1995;
            r.nyse_high = 150, r.nyse_low = 148, r.nyse_close = 149;
            r.sp_high = 250, r.sp_low = 248, r.sp_close = 249;
            const int slot = 345 - static_cast<int>(days.size() - 1 - n);
            if (slot == c.slot) set_day_field(r, c.field, c.value);
            if (slot == 330) r.dec_volume = 90000;  // the volume peak of the displayed days
            if (slot == 100) r.adv_volume = 900000;  // a warm-up day: not counted
            image.put(days[n], r);
        }
        image.write(path());
        ASSERT_EQ(load_history(*ws, history_slots, last_friday, chart_unit), load_ok);
        EXPECT_EQ(ws->djia_floor, c.djia_floor);
        EXPECT_EQ(ws->djia_ceiling, c.djia_ceiling);
        EXPECT_EQ(ws->djia_scale, (c.djia_ceiling - c.djia_floor) / chart_unit);
        EXPECT_EQ(ws->chart_floor, ws->djia_floor);
        EXPECT_EQ(ws->chart_ceiling, ws->djia_ceiling);
        EXPECT_EQ(ws->chart_scale, ws->djia_scale);
        EXPECT_EQ(ws->nyse_floor, c.nyse_floor);
        EXPECT_EQ(ws->nyse_ceiling, c.nyse_ceiling);
        EXPECT_EQ(ws->nyse_scale, (c.nyse_ceiling - c.nyse_floor) / chart_unit);
        EXPECT_EQ(ws->sp_floor, c.sp_floor);
        EXPECT_EQ(ws->sp_ceiling, c.sp_ceiling);
        EXPECT_EQ(ws->sp_scale, (c.sp_ceiling - c.sp_floor) / chart_unit);
        EXPECT_EQ(ws->volume_peak, 90000);
    }
}

TEST_F(LoaderTest, AChartUnitOfZeroLeavesTheBounds) {
    dense_history().write(path());
    ws->djia_floor = ws->nyse_ceiling = ws->chart_scale = 123;
    ASSERT_EQ(load_history(*ws, history_slots, last_friday, 0), load_ok);
    EXPECT_EQ(ws->djia_floor, 123);
    EXPECT_EQ(ws->nyse_ceiling, 123);
    EXPECT_EQ(ws->chart_scale, 123);
    EXPECT_EQ(ws->volume_peak, 90000);  // the peak is always taken
}

TEST_F(LoaderTest, FailedLoadsLeaveTheWorkspaceAsItWas) {
    struct Case {
        const char* what;
        int16_t first, last;  // header dates; first 0 with last -1 leaves no file
        int16_t end_date;
        int expected;
    };
    const Case cases[] = {
        {"no history file", 0, -1, last_friday, load_no_file},
        {"end date before first_date", first_friday, last_friday, first_friday - 1, load_before_first_date},
        {"nothing entered", first_friday, first_friday, last_friday, load_no_data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path());
        if (c.last != -1) {
            HistoryImage image = dense_history(c.first, last_friday);
            image.last_date = c.last;
            image.write(path());
        }
        std::memset(static_cast<void*>(ws.get()), 0x5A, sizeof(Workspace));
        auto before = std::make_unique<Workspace>();
        std::memcpy(static_cast<void*>(before.get()), ws.get(), sizeof(Workspace));
        for (bool print : {false, true}) {
            const int result = print ? load_print_history(*ws, c.end_date)
                                     : load_history(*ws, history_slots, c.end_date, chart_unit);
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(std::memcmp(ws.get(), before.get(), sizeof(Workspace)), 0);
        }
    }
}

TEST_F(LoaderTest, AHistoryWithoutDataGivesFillerSlotsAndSaneBounds) {
    struct Case {
        const char* what;
        bool breadth_only;  // records with breadth but no DJIA close
    };
    const Case cases[] = {{"no record at all", false}, {"breadth figures without prices", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryImage image(first_friday, last_friday, -1);
        image.blocks.resize(60);
        if (c.breadth_only)
            for (int16_t d = first_friday + 1; d <= last_friday; d = next_trading_day(d)) {
                DayRecord r;
                r.advances = 800;
                r.adv_volume = 99999;
                image.put(d, r);
            }
        image.write(path());
        ASSERT_EQ(load_history(*ws, history_slots, last_friday, chart_unit), load_ok);
        EXPECT_EQ(ws->day_date[345], first_friday);
        EXPECT_EQ(ws->advances[345], 0);
        for (const BoundEntry& b : bound_table) {
            SCOPED_TRACE(b.name);
            EXPECT_TRUE(std::isfinite(ws.get()->*b.member));
        }
        EXPECT_EQ(ws->djia_floor, 0);
        EXPECT_EQ(ws->djia_ceiling, 5);
        EXPECT_EQ(ws->nyse_floor, 0);
        EXPECT_EQ(ws->nyse_ceiling, 5);
        EXPECT_EQ(ws->sp_ceiling, 5);
        EXPECT_EQ(ws->sp_scale, 5 / chart_unit);
        EXPECT_EQ(ws->volume_peak, 0);

        ASSERT_EQ(load_print_history(*ws, last_friday), load_ok);
        EXPECT_EQ(ws->chart_floor, 0);
        EXPECT_EQ(ws->chart_ceiling, 5);
        EXPECT_EQ(ws->chart_scale, 0.5f);
    }
}

TEST_F(LoaderTest, AFlatPeriodStillHasAScale) {
    HistoryImage image(first_friday, last_friday, -1);
    for (int16_t d = first_friday + 1; d <= last_friday; d = next_trading_day(d)) {
        DayRecord r;
        r.djia_high = r.djia_low = r.djia_close = 2000;
        r.nyse_high = r.nyse_low = r.nyse_close = 150;
        r.sp_high = r.sp_low = r.sp_close = 250;
        image.put(d, r);
    }
    image.write(path());
    ASSERT_EQ(load_history(*ws, history_slots, last_friday, chart_unit), load_ok);
    EXPECT_EQ(ws->djia_floor, 2000);
    EXPECT_EQ(ws->djia_ceiling, 2005);  // 5 t(2004.99 / 5) would equal the floor
    EXPECT_EQ(ws->nyse_ceiling, 155);   // 5.99 already lifts it a step
    EXPECT_EQ(ws->sp_ceiling, 255);
    EXPECT_GT(ws->djia_scale, 0);
}

// The largest price a record holds, every day: the bounds' truncations reach their
// widest inputs (167772.14 + 5.99, past what a float holds to the hundredth) and still
// give whole multiples of 5 with a ceiling above the floor.
TEST_F(LoaderTest, TheLargestPricesGiveBoundsInWholeSteps) {
    HistoryImage image(first_friday, last_friday, -1);
    for (int16_t d = first_friday + 1; d <= last_friday; d = next_trading_day(d)) {
        DayRecord r;
        r.djia_high = r.djia_low = r.djia_close = 167772.14f;
        r.nyse_high = r.nyse_low = r.nyse_close = 167772.14f;
        r.sp_low = 0.01f;
        r.sp_high = r.sp_close = 167772.14f;
        image.put(d, r);
    }
    image.write(path());
    ASSERT_EQ(load_history(*ws, history_slots, last_friday, chart_unit), load_ok);
    struct Bounds {
        const char* index;
        float floor, ceiling, scale;
    };
    const Bounds bounds[] = {{"DJIA", ws->djia_floor, ws->djia_ceiling, ws->djia_scale},
                             {"NYSE", ws->nyse_floor, ws->nyse_ceiling, ws->nyse_scale},
                             {"S&P", ws->sp_floor, ws->sp_ceiling, ws->sp_scale}};
    for (const Bounds& b : bounds) {
        SCOPED_TRACE(b.index);
        EXPECT_EQ(std::fmod(b.floor, 5.0f), 0.0f) << b.floor;
        EXPECT_EQ(std::fmod(b.ceiling, 5.0f), 0.0f) << b.ceiling;
        EXPECT_GT(b.ceiling, b.floor);
        EXPECT_GE(b.ceiling, 167772.14f);
        EXPECT_TRUE(std::isfinite(b.scale) && b.scale > 0) << b.scale;
    }
    EXPECT_EQ(ws->djia_floor, 167770.0f);
    EXPECT_EQ(ws->sp_floor, 0.0f);
}

// The header at the open, then one transfer of the blocks the period spans; a reader
// kept open reads only the period.  Nothing is read block by block.
TEST_F(LoaderTest, ALoadReadsItsPeriodInOneTransfer) {
    dense_history().write(path());
    struct Step {
        const char* what;
        int (*load)(Workspace&, HistoryReader&);
        long transfers;
    };
    const Step steps[] = {
        {"the screen's load", [](Workspace& w, HistoryReader&) { return load_history(w, history_slots, last_friday, chart_unit); }, 2},
        {"the printout's load", [](Workspace& w, HistoryReader&) { return load_print_history(w, last_friday); }, 2},
        {"a kept reader's first load", [](Workspace& w, HistoryReader& r) { return load_history_open(w, r, history_slots, last_friday, chart_unit); }, 2},
        {"its next load", [](Workspace& w, HistoryReader& r) { return load_history_open(w, r, history_slots, 3700, chart_unit); }, 1},
    };
    HistoryReader reader;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const HistoryStats before = history_stats();
        ASSERT_EQ(step.load(*ws, reader), load_ok);
        EXPECT_EQ(history_stats().reader_transfers - before.reader_transfers, step.transfers);
        EXPECT_EQ(history_stats().block_reads - before.block_reads, 0);
    }
    close_history_reader(&reader);
    std::set<int32_t> blocks;
    for (int16_t d : ws->day_date) blocks.insert(history_slot_of(first_friday, d) / days_per_block + 1);
    EXPECT_LE(blocks.size(), static_cast<size_t>(history_span_blocks));
}

// A reader kept open sees what is written into the file in place, and a file put in
// its place (as kel import renames one there); a file that is gone is no history.
TEST_F(LoaderTest, AKeptReaderFollowsTheFile) {
    HistoryImage image = dense_history();
    image.write(path());
    HistoryReader reader;
    ASSERT_EQ(load_history_open(*ws, reader, history_slots, last_friday, chart_unit), load_ok);
    const float close = ws->djia_close[345];

    // In place: the last day's close changed where it lies.
    DayRecord changed = market_day(3000.0f);
    image.put(last_friday, changed);
    {
        const std::vector<uint8_t> bytes = image.bytes();
        const int handle = dos_open(path().c_str(), dos_read_write);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(dos_write_at(handle, 0, bytes.data(), static_cast<long>(bytes.size())), static_cast<long>(bytes.size()));
        ASSERT_EQ(dos_close(handle), 0);
    }
    ASSERT_EQ(load_history_open(*ws, reader, history_slots, last_friday, chart_unit), load_ok);
    EXPECT_EQ(ws->djia_close[345], changed.djia_close);
    EXPECT_NE(ws->djia_close[345], close);

    // Replaced: a new file renamed over the old one, its last day another.
    image.put(last_friday, market_day(2500.0f));
    image.write(dir.file("KEL.NEW"));
    ASSERT_EQ(std::rename(dir.file("KEL.NEW").c_str(), path().c_str()), 0);
    EXPECT_FALSE(history_reader_current(reader));
    ASSERT_EQ(load_history_open(*ws, reader, history_slots, last_friday, chart_unit), load_ok);
    EXPECT_EQ(ws->djia_close[345], market_day(2500.0f).djia_close);
    EXPECT_TRUE(history_reader_current(reader));

    // Gone: no history, and the reader closed.
    std::filesystem::remove(path());
    EXPECT_EQ(load_history_open(*ws, reader, history_slots, last_friday, chart_unit), load_no_file);
    EXPECT_LT(reader.handle, 0);
}

// The screen's and the printout's loads only read: whatever the end date, and for a
// header whose block count is unknown or a file that is no history at all, the file is
// left byte for byte as it was.
TEST_F(LoaderTest, TheLoadsNeverWriteTheFile) {
    HistoryImage unknown_count = dense_history();
    unknown_count.block_count = 0;
    // Random bytes whose header reads as plausible dates and a damaged (negative) count.
    std::vector<uint8_t> damaged(512);
    uint32_t seed = 12345;
    for (uint8_t& b : damaged) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    put_word(damaged, history_first_date_offset, first_friday);
    put_word(damaged, history_last_date_offset, last_friday);
    put_word(damaged, history_block_count_offset, -7);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t end_date;
    };
    const Case cases[] = {
        {"an end date a year past the history", dense_history().bytes(), static_cast<int16_t>(last_friday + 365)},
        {"a header whose block count is not known", unknown_count.bytes(), static_cast<int16_t>(last_friday + 30)},
        {"512 damaged bytes taken for a history", damaged, static_cast<int16_t>(last_friday + 365)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path(), c.bytes);
        (void)load_history(*ws, history_slots, c.end_date, chart_unit);
        (void)load_print_history(*ws, c.end_date);
        HistoryReader reader;
        (void)load_history_open(*ws, reader, history_slots, c.end_date, chart_unit);
        close_history_reader(&reader);
        EXPECT_EQ(read_file(path()), std::string(c.bytes.begin(), c.bytes.end()));
    }
}

TEST_F(LoaderTest, ThePrintLoaderFillsOnlyWhatThePrintoutDraws) {
    // 200 weekdays of data: 264 slots end in filler slots.
    const int16_t first = history_day_of_slot(0, weekday_number(last_friday) - 200);
    dense_history(first).write(path());
    ASSERT_EQ(load_history(*ws, history_slots, last_friday, chart_unit), load_ok);
    std::unique_ptr<Workspace> screen = std::make_unique<Workspace>(*ws);
    ws->unchanged.fill(7);
    ws->unch_volume.fill(7);
    ws->nyse_close.fill(7);
    ws->sp_low.fill(7);
    ws->djia_close.fill(7);
    ws->day_date.fill(7);
    ASSERT_EQ(load_print_history(*ws, last_friday), load_ok);

    for (int k = 0; k < history_slots; ++k) {
        const auto i = static_cast<size_t>(k);
        SCOPED_TRACE(k);
        if (k >= print_slots) {
            ASSERT_EQ(ws->day_date[i], 7);  // past the printout's slots: untouched
            continue;
        }
        const auto s = static_cast<size_t>(k + history_slots - print_slots);  // the same day on the screen
        ASSERT_EQ(ws->day_date[i], screen->day_date[s]);
        ASSERT_EQ(ws->advances[i], screen->advances[s]);
        ASSERT_EQ(ws->total_volume[i], screen->total_volume[s]);
        ASSERT_EQ(ws->chart_close[i], screen->djia_close[s]);
        ASSERT_EQ(ws->chart_low[i], screen->djia_low[s]);
        const bool filler = screen->djia_close[s] == 0;
        ASSERT_EQ(ws->unchanged[i], filler ? 0 : 7);
        ASSERT_EQ(ws->unch_volume[i], filler ? 0 : 7);
        ASSERT_EQ(ws->nyse_close[i], 7);
        ASSERT_EQ(ws->sp_low[i], 7);
        ASSERT_EQ(ws->djia_close[i], 7);
    }
    // Bounds from slots 20 on, in ten steps.
    float low = 1e10f, high = 0;
    int32_t peak = 0;
    for (int k = 20; k < print_slots; ++k) {
        const auto i = static_cast<size_t>(k);
        if (ws->chart_low[i] > 0) low = std::min(low, ws->chart_low[i]);
        high = std::max(high, ws->chart_high[i]);
        peak = std::max(peak, ws->total_volume[i]);
    }
    EXPECT_EQ(ws->chart_floor, 5 * std::trunc(low / 5));
    EXPECT_EQ(ws->chart_ceiling, 5 * std::trunc((high + 4.99) / 5));
    EXPECT_EQ(ws->chart_scale, (ws->chart_ceiling - ws->chart_floor) / 10);
    EXPECT_EQ(ws->volume_peak, peak);
}

}  // namespace

namespace {

// The loads from a history held in memory (the image's blocks, and the days decoded from
// them once) and from a reader kept open fill the workspace byte for byte as the load
// from the file does: every series, the filler slots, the bounds and the refusals, for
// end dates inside the data, on a holiday, past the file's end and close to first_date,
// and for a sparse history whose period spans more blocks than one transfer holds.
TEST_F(LoaderTest, EveryLoadIsTheLoadFromTheFile) {
    HistoryImage sparse(first_friday, last_friday, -1);
    for (int16_t d = first_friday + 1; d <= last_friday; ++d)
        if (d % 7 <= day_friday && d % 3 == 0) sparse.put(d, market_day(2000.0f + static_cast<float>(d % 97)));
    struct Case {
        const char* what;
        int16_t end_date;
        int slots;
        bool sparse = false;
    };
    const Case cases[] = {
        {"the last day", last_friday, history_slots},
        {"a holiday", good_friday, history_slots},
        {"the day after the empty weekday", static_cast<int16_t>(empty_thursday + 1), history_slots},
        {"past the end of the file", static_cast<int16_t>(last_friday + 400), history_slots},
        {"filler slots before the first day", static_cast<int16_t>(first_friday + 100), history_slots},
        {"a few slots", last_friday, 12},
        {"before first_date", static_cast<int16_t>(first_friday - 1), history_slots},
        {"on first_date", first_friday, history_slots},
        {"a sparse history", last_friday, history_slots, true},
        {"a sparse history, past its end", static_cast<int16_t>(last_friday + 30), history_slots, true},
    };
    // The load from the file walks over the program's holidays; the ones from memory over
    // the table they are given.
    const HolidayTable holidays = program().parameters.holidays;
    auto other = std::make_unique<Workspace>();
    HistoryReader kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HistoryImage image = c.sparse ? sparse : dense_history();
        image.write(path());
        const HistoryBlocks memory{image.first_date, image.last_date, image.blocks};
        const HistoryDays decoded = decode_history_days(memory, holidays);
        std::memset(static_cast<void*>(ws.get()), 0x5A, sizeof(Workspace));
        const int from_file = load_history(*ws, c.slots, c.end_date, chart_unit);
        const auto same = [&](const char* load, int result) {
            SCOPED_TRACE(load);
            EXPECT_EQ(result, from_file);
            EXPECT_EQ(std::memcmp(ws.get(), other.get(), sizeof(Workspace)), 0);
        };
        std::memset(static_cast<void*>(other.get()), 0x5A, sizeof(Workspace));
        same("blocks", load_history_blocks(*other, memory, holidays, c.slots, c.end_date, chart_unit));
        std::memset(static_cast<void*>(other.get()), 0x5A, sizeof(Workspace));
        same("days", load_history_days(*other, decoded, c.slots, c.end_date, chart_unit));
        std::memset(static_cast<void*>(other.get()), 0x5A, sizeof(Workspace));
        const long transfers = history_stats().reader_transfers;
        same("kept reader", load_history_open(*other, kept, c.slots, c.end_date, chart_unit));
        // The sparse period reaches back past the first transfer's blocks.
        if (c.sparse && c.end_date == last_friday) {
            EXPECT_GE(history_stats().reader_transfers - transfers, 2);
        }
    }
    close_history_reader(&kept);
    // The refusals of a history without data and of no history at all.
    const HistoryImage image = dense_history();
    const HistoryBlocks nothing_entered{first_friday, first_friday, image.blocks};
    EXPECT_EQ(load_history_blocks(*other, nothing_entered, holidays, history_slots, last_friday, chart_unit),
              load_no_data);
    EXPECT_EQ(load_history_days(*other, decode_history_days(nothing_entered, holidays), history_slots, last_friday,
                                chart_unit),
              load_no_data);
    EXPECT_EQ(load_history_blocks(*other, HistoryBlocks{}, holidays, history_slots, last_friday, chart_unit),
              load_no_file);
    EXPECT_EQ(load_history_days(*other, decode_history_days(HistoryBlocks{}, holidays), history_slots, last_friday,
                                chart_unit),
              load_no_file);
    // The table given is the one walked over, not the program's: without holidays Good
    // Friday takes a slot of its own.
    const HistoryBlocks memory{image.first_date, image.last_date, image.blocks};
    ASSERT_EQ(load_history_blocks(*other, memory, HolidayTable{}, history_slots, good_friday, chart_unit), load_ok);
    EXPECT_EQ(other->day_date[history_slots - 1], good_friday);
    ASSERT_EQ(load_history_days(*other, decode_history_days(memory, HolidayTable{}), history_slots, good_friday,
                                chart_unit),
              load_ok);
    EXPECT_EQ(other->day_date[history_slots - 1], good_friday);
    image.write(path());
    ASSERT_EQ(load_history(*ws, history_slots, good_friday, chart_unit), load_ok);
    EXPECT_EQ(ws->day_date[history_slots - 1], good_friday - 1);
}

}  // namespace
