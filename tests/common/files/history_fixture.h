// Market history files for tests: built block by block in memory, written to a scratch
// folder that the data path then names.
#pragma once

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

struct HistoryImage {
    int16_t first_date = 0;
    int16_t last_date = 0;
    int16_t block_count = 1;  // 0 leaves the count unknown; -1 writes blocks.size()
    std::vector<Block> blocks = std::vector<Block>(1);

    HistoryImage() = default;
    HistoryImage(int16_t first, int16_t last, int16_t count) : first_date(first), last_date(last), block_count(count) {}

    // Puts a record into day d's slot, adding zero blocks as needed.
    void put(int16_t day, const DayRecord& record) {
        const int32_t slot = history_slot_of(first_date, day);
        const auto block = static_cast<size_t>(slot / days_per_block);
        if (blocks.size() <= block) blocks.resize(block + 1);
        encode_day(blocks[block], static_cast<int>(slot % days_per_block) * day_record_bytes, record);
    }
    std::vector<uint8_t> bytes() const {
        std::vector<Block> out = blocks;
        put_word(out[0], history_first_date_offset, first_date);
        put_word(out[0], history_last_date_offset, last_date);
        put_word(out[0], history_block_count_offset,
                 block_count < 0 ? static_cast<int16_t>(out.size()) : block_count);
        std::vector<uint8_t> all;
        for (const Block& b : out) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    void write(const std::string& path) const { write_file(path, bytes()); }
};

// A price as the file keeps it: two decimals.
inline float hundredths(double x) { return static_cast<float>(std::round(x * 100) / 100); }

// A plausible market day around a DJIA close, every price on whole hundredths so that
// it comes back from the file unchanged.
inline DayRecord market_day(float close) {
    DayRecord r;
    r.advances = 800;
    r.declines = 700;
    r.unchanged = 300;
    r.new_highs = 40;
    r.new_lows = 20;
    r.adv_volume = 90000;
    r.dec_volume = 80000;
    r.unch_volume = 20000;
    r.djia_high = hundredths(close + 10.0);
    r.djia_low = hundredths(close - 10.0);
    r.djia_close = hundredths(close);
    r.nyse_high = hundredths(close / 15.0 + 1);
    r.nyse_low = hundredths(close / 15.0 - 1);
    r.nyse_close = hundredths(close / 15.0);
    r.sp_high = hundredths(close / 8.0 + 1);
    r.sp_low = hundredths(close / 8.0 - 1);
    r.sp_close = hundredths(close / 8.0);
    return r;
}

// The next trading day after d (the program's holiday table in effect, as the loaders use it).
inline int16_t next_trading_day(int16_t d) {
    do ++d;
    while (!is_trading_day(d, program().parameters.holidays));
    return d;
}

// Points the data path at a scratch folder and starts from an empty holiday table.
struct HistoryDirTest : ::testing::Test {
    ScratchDir dir;
    std::string path() const { return dir.file("KEL.HST"); }
    void SetUp() override {
        program() = ProgramState{};
        program().parameters.data_path = dir.path + "\\";
        ::setenv("QOR_TODAY", "06/15/1990", 1);
    }
    void TearDown() override {
        program() = ProgramState{};
        host_fail_nth_write(0);
        ::unsetenv("QOR_TODAY");
    }
};
