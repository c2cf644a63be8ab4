// The help of the market timing screen in the module's help file: every message the
// screen, its date entry and its constants editor can ask for exists, and the graphics
// message browser shows all of it.  The browser draws only a message's first page,
// without a frame, in its window taken as text cells of the graphics screen, so on every
// display class the window must stay inside the chart area (the readouts on the right
// stay visible) and every line and every page must fit that window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/graphics/modes.h"
#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "tests/support/test_support.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/indicator_table.h"

namespace {

struct Message {
    MessageGeometry geometry;
    MessageLines lines;   // the header line first
    // The text lines joined by blanks, for looking up a phrase that may be wrapped.
    std::string text() const {
        std::string out;
        for (size_t k = 1; k < lines.size(); ++k) out += lines[k].text + " ";
        return out;
    }
};

class TimingScreenHelp : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dos_open(bin_path("ZADERE1.DAZ").c_str(), dos_read_only);
        ASSERT_GE(handle, 0);
    }
    void TearDown() override {
        if (handle >= 0) {
            EXPECT_EQ(dos_close(handle), 0);
        }
    }
    bool load(int n, Message* m) const { return read_message(handle, n, &m->geometry, &m->lines) == 0; }

    // Every message the screen shows through the browser: no history, the keys, the
    // pages of each indicator, the date entry, the constants and the fired rules.
    static std::vector<int> screen_messages() {
        std::vector<int> out = {1};
        for (int n = 20; n <= 24; ++n) out.push_back(n);
        for (const IndicatorEntry& e : indicator_table)
            for (int p = 0; p < e.help_count; ++p) out.push_back(e.help_first + p);
        for (int n = 102; n <= 181; ++n) out.push_back(n);
        return out;
    }

    int handle = -1;
};

// The browser's window of a message on one display class, against the area the charts
// occupy (x 40 to 480, from the price chart's top U to the lower panel's bottom).
void expect_fits_chart_area(const Message& m, int display_class) {
    SCOPED_TRACE("display class " + std::to_string(display_class));
    float u = 0, v = 0, w = 0, h = 0;
    screen_metrics(display_class, &u, &v, &w, &h);
    const MessageGeometry& g = m.geometry;
    const int x_left = static_cast<int>(static_cast<float>(g.left - 1) * w);
    const int x_right = static_cast<int>(static_cast<float>(g.right) * w);
    const int y_top = static_cast<int>(static_cast<float>(g.top - 1) * h);
    const int y_bottom = static_cast<int>(static_cast<float>(g.bottom) * h - 3);
    EXPECT_GE(x_left, 40);
    EXPECT_LE(x_right, 480);
    EXPECT_GE(y_top, static_cast<int>(u));
    EXPECT_LE(y_bottom, static_cast<int>(12 * u + 2 * v));
    // Lines start at column left and may not run past column right (8 pixels a glyph).
    const int room = static_cast<int>(static_cast<float>(g.right - g.left) * w);
    for (size_t k = 1; k < m.lines.size(); ++k)
        EXPECT_LE(8 * static_cast<int>(m.lines[k].text.size()), room) << m.lines[k].text;
}

TEST_F(TimingScreenHelp, EveryMessageShowsWholeOnItsFirstPageInsideTheChartOnEveryDisplay) {
    for (const int n : screen_messages()) {
        SCOPED_TRACE("message " + std::to_string(n));
        Message m;
        ASSERT_TRUE(load(n, &m));
        const MessageGeometry& g = m.geometry;
        EXPECT_FALSE(g.title.empty());
        const int shown = static_cast<int>(m.lines.size()) - 1;   // after the header line
        EXPECT_GE(shown, 3);
        EXPECT_LE(shown, g.bottom - g.top - 1) << "more than the first page";
        for (size_t k = 1; k < m.lines.size(); ++k)
            EXPECT_LE(static_cast<int>(m.lines[k].text.size()), g.right - g.left - 3) << m.lines[k].text;
        for (int c = 0; c <= 3; ++c) expect_fits_chart_area(m, c);
    }
}

// The first page of each indicator, the number of its pages and the order of the
// indicators, as the key help lists them: view 1, then view 2.
TEST_F(TimingScreenHelp, EachIndicatorHasItsPagesInOrder) {
    struct Pages {
        const char* label;
        int first, count;
    };
    const Pages expected[indicator_count] = {
        {"Phase", 25, 4},    {"Volume", 29, 3},   {"d VA%", 32, 5},     {"d OBV%", 37, 2},
        {"A/D Osc", 39, 2},  {"A/D Line", 41, 2}, {"d Stoc", 43, 4},    {"ADX-ADXR", 47, 6},
        {"Money FLW", 53, 4}, {"Hi/Lo", 57, 2},   {"RS S&P", 59, 3},    {"Zoom", 62, 1},
        {"MACDI", 63, 5},    {"Vol Osc", 68, 2},  {"Acm/Dis", 70, 3},   {"OBV", 73, 3},
        {"Sum-Index", 76, 2}, {"Trin", 78, 7},    {"SK - SD", 85, 4},   {"DM Index", 89, 3},
        {"P Vol Ind", 92, 3}, {"N Vol Ind", 95, 3}, {"RS NYSE", 98, 2}, {"ZigZag", 100, 2},
    };
    for (size_t k = 0; k < indicator_table.size(); ++k) {
        const IndicatorEntry& e = indicator_table[k];
        SCOPED_TRACE(e.label);
        EXPECT_STREQ(e.label, expected[k].label);
        EXPECT_EQ(e.help_first, expected[k].first);
        EXPECT_EQ(e.help_count, expected[k].count);
        // A page names its place in the indicator's explanation on its first line, so
        // a page in the wrong indicator or out of order shows.
        for (int p = 0; p < e.help_count && e.help_count > 1; ++p) {
            Message m;
            ASSERT_TRUE(load(e.help_first + p, &m));
            ASSERT_GE(m.lines.size(), 2u);
            const std::string place = "(" + std::to_string(p + 1) + " of " + std::to_string(e.help_count) + ")";
            EXPECT_NE(m.lines[1].text.find(place), std::string::npos) << m.lines[1].text;
        }
    }
}

TEST_F(TimingScreenHelp, TheKeyAndDatePagesAreNumberedAsTheyAreBrowsed) {
    struct Group {
        int first, count;
    };
    for (const Group grp : {Group{20, 5}, Group{102, 2}, Group{113, 2}})
        for (int p = 0; p < grp.count; ++p) {
            SCOPED_TRACE(grp.first + p);
            Message m;
            ASSERT_TRUE(load(grp.first + p, &m));
            const std::string place = "(" + std::to_string(p + 1) + " of " + std::to_string(grp.count) + ")";
            EXPECT_NE(m.lines[1].text.find(place), std::string::npos) << m.lines[1].text;
        }
    Message last;
    ASSERT_TRUE(load(24, &last));
    EXPECT_NE(last.text().find("Press F1"), std::string::npos) << "the key help leads on to the indicator";
}

// What F1 in a field of the constants editor explains: the constant's range and default
// as the editor enforces them, and how the default comes back.
TEST_F(TimingScreenHelp, EachConstantsHelpGivesTheRangeAndDefaultTheEditorUses) {
    for (const ConstantRule& r : constant_rules) {
        SCOPED_TRACE(r.name);
        std::string text;
        std::vector<int> pages = {r.help_number};
        if (r.help_number == 113) pages.push_back(114);   // the three MACD constants share two pages
        for (const int n : pages) {
            Message m;
            ASSERT_TRUE(load(n, &m)) << n;
            text += m.text();
        }
        const std::string range = std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
        EXPECT_NE(text.find(range), std::string::npos) << range;
        EXPECT_NE(text.find("default " + std::to_string(r.default_value)), std::string::npos);
        EXPECT_NE(text.find("Ctrl-Backspace (key code 127"), std::string::npos);
        EXPECT_NE(text.find("beeps"), std::string::npos);
        EXPECT_NE(text.find("KEL.PLT"), std::string::npos);
    }
}

TEST_F(TimingScreenHelp, NoHistoryMessageStillServesDataMaintenance) {
    // Data maintenance shows message 1 in a framed text window, under the frame title of
    // its own screen (row 3) and above the prompt row.
    Message m;
    ASSERT_TRUE(load(1, &m));
    EXPECT_EQ(m.geometry.title, " Market History Not Found ");
    EXPECT_GT(m.geometry.top, 3);
    EXPECT_LT(m.geometry.bottom, 24);
    EXPECT_NE(m.text().find("kel import --data DIR FILE.csv"), std::string::npos);
}

}  // namespace
