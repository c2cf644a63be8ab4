/*
 * Checks that the series tables cover the whole Workspace and that an entry found by name reads
 * its own member. The first test adds up the sizes behind the table entries and compares the sum
 * with the layout of the struct. The second writes values straight into a Workspace and reads them
 * back through find_series and series_value.
 */
#include "timing/series/series_table.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

// The member pointer that is set decides the size. An entry with none of the first four counts as
// WindowStates, so a further kind of pointer needs its own branch before the last return.
size_t bytes_of(const SeriesEntry& e) {
    if (e.history_counts != nullptr) return sizeof(HistoryCounts);
    if (e.history_volumes != nullptr) return sizeof(HistoryVolumes);
    if (e.history_reals != nullptr) return sizeof(HistorySeries);
    if (e.window_reals != nullptr) return sizeof(WindowSeries);
    return sizeof(WindowStates);
}

// A series added to the workspace but not to the tables shows here as missing bytes.
TEST(SeriesTableTest, NamesEverySeriesOfTheWorkspaceOnce) {
    // Both loops share this set, so a name used in both tables fails as well.
    std::set<std::string> names;
    size_t bytes = 0;
    for (const SeriesEntry& e : history_series_table) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_FALSE(series_is_window(e)) << e.name;
        bytes += bytes_of(e);
    }
    for (const SeriesEntry& e : window_series_table) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(series_is_window(e)) << e.name;
        bytes += bytes_of(e);
    }
    bytes += bound_table.size() * sizeof(float) + sizeof(int32_t) + sizeof(int16_t);  // bounds, peak, previous_index
    // The day figures, which are no series of their own, follow after the padding
    // that aligns them.
    const size_t series_end = offsetof(Workspace, figures);
    // Rounds the sum up to the alignment of DayFigures: with an alignment of 4, 10 bytes give (10
    // + 3) / 4 * 4 = 12.
    EXPECT_EQ((bytes + alignof(DayFigures) - 1) / alignof(DayFigures) * alignof(DayFigures), series_end);
    EXPECT_EQ(series_end + sizeof(DayFigures), sizeof(Workspace));
}

TEST(SeriesTableTest, EntriesReachTheirOwnMembers) {
    auto ws = std::make_unique<Workspace>();
    // Slots 345 and 165 are the last of their series, and 2012.5 and 0.25 are exact in binary, so
    // the comparisons below need no tolerance.
    ws->day_date[345] = -3;
    ws->total_volume[0] = 16777215;
    ws->djia_close[100] = 2012.5f;
    ws->zigzag[165] = 0.25f;
    ws->trend_state[20] = 5;
    ws->djia_floor = 1990;
    struct Case {
        const char* name;
        int slot;
        double value;
        bool integer;
        int length;
    };
    const Case cases[] = {
        {"day_date", 345, -3, true, 346},     {"total_volume", 0, 16777215, true, 346},
        {"djia_close", 100, 2012.5, false, 346}, {"zigzag", 165, 0.25, false, 166},
        {"trend_state", 20, 5, true, 166},    {"zigzag", 166, 0, false, 166},   // outside reads 0
        {"day_date", -1, 0, true, 346},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesEntry* e = find_series(c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(series_value(*ws, *e, c.slot), c.value);
        EXPECT_EQ(series_is_integer(*e), c.integer);
        EXPECT_EQ(series_length(*e), c.length);
    }
    EXPECT_EQ(find_series("djia_floor"), nullptr);  // a bound, not a series
    EXPECT_EQ(find_series(""), nullptr);
    // The bound is reached through a pointer to member, and djia_floor has to stay first in the
    // table.
    EXPECT_EQ(ws.get()->*bound_table[0].member, 1990);
    EXPECT_STREQ(bound_table[0].name, "djia_floor");
}

}  // namespace
