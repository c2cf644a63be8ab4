/*
 * Runs the dialog that edits an indicator's constants, feeding it scripted keys on a headless 640
 * x 350 screen. The fixture owns the workspace, the constants and the screen state that points to
 * both. Each run calls start() with a key script, which paints a patterned background, then
 * edit(), which picks the indicator and enters the dialog. The tests then look at the result code,
 * the constants, the beeps in the event log, the pixels on screen or in snapshots, and in several
 * places the next unread key, which shows where the dialog stopped reading.
 */
#include "timing/screen/constants_editor.h"

#include "common/files/system_parameters.h"
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"
#include "timing/screen/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int label = 15, background = 1, data = 14, selection = 12;
// Works out to row 347. The key help line of the zoomed view is checked one row lower, at 348.
constexpr int text_baseline = 25 * 14 - 3;  // 640 x 350: H = 14
constexpr PixelBox strip_area{0, 317, 512, 350};
constexpr PixelBox bottom_row{0, 318, 639, 349};

struct ConstantsEditorTest : ::testing::Test {
    ScratchDir snaps;
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    IndicatorConstants k;
    TimingScreen s;

    void SetUp() override {
        use_role_colours(label, background, data, selection);
        program().help_file_name = snaps.file("NO-HELP.MSG");
        // The screen state keeps plain pointers to the fixture's own members, so the tests reset k
        // by assigning to it and the pointer stays good.
        s.ws = ws.get();
        s.k = &k;
    }
    void TearDown() override {
        // The graphics state and program() outlive a single test, so both are put back here;
        // otherwise the colours and the help file name set above would carry over to the next
        // test.
        graphics_reset_for_tests();
        program() = ProgramState{};
    }
    // A screen with something on the strip, so that giving it back can be checked.
    // The direction arrow stands on the strip: it is drawn as the screen has it.
    void start(const std::string& keys, int direction = 1) {
        // beeps() counts over the whole log, so a log left by an earlier start in the same test
        // would add its beeps to this one's.
        std::filesystem::remove(snaps.file("events.log"));
        start_headless(keys, snaps.path);
        graphics_reset_for_tests();
        int cls = 0;
        start_graphics(5, 1, 256, &cls, 0);
        fill_box(0, 0, 639, 349, background);
        // The rows from 300 down get colours 2 to 6 in turn, for example 2 + 317 % 5 = 4 on row
        // 317. None of these is the background 1 or one of the other role colours, so a strip that
        // was cleared and not restored shows up in a comparison, and label pixels can be told from
        // the pattern.
        for (int y = 300; y < 350; ++y) draw_line(0, y, 639, y, 2 + y % 5);
        s.direction = static_cast<int16_t>(direction);
        draw_direction_arrow(s);
    }
    // The dialog of indicator selected of view on the cursor day 165, the ZigZag on the
    // DJIA.
    int edit(int view, int selected) {
        s.view = static_cast<int16_t>(view);
        s.selected = static_cast<int16_t>(selected);
        s.cursor_day = 165;
        s.price_index = 2;
        return edit_constants(s);
    }
    // The rows from 300 down: the strip and what stands beside it (the readouts the
    // editor redraws lie above).
    static std::vector<uint8_t> bottom_rows() {
        // The surface is stored row by row with one byte a pixel, so skipping 300 widths lands on
        // the first pixel of row 300.
        const PixelSurface& v = video().surface;
        return std::vector<uint8_t>(v.pixels.begin() + 300 * v.width, v.pixels.end());
    }
    int beeps() const {
        const std::string log = read_file(snaps.file("events.log"));
        int n = 0;
        // The line end is part of the searched text, so a beep whose last figure merely begins
        // with 4 is not counted. The search resumes one character after each hit.
        for (size_t at = log.find("beep 500 4\n"); at != std::string::npos; at = log.find("beep 500 4\n", at + 1)) ++n;
        return n;
    }
    Picture snap(const std::string& name) const { return load_png(snaps.file(name + ".png")); }
};

// One run of the dialog: before is laid over the default constants, and after names just the
// constants worth checking, so one that is left out is not compared. The result is 1 when a
// constant ended up different from its value at the start, otherwise 0.
struct EditCase {
    const char* name;
    int view, selected;
    const char* keys;  // each case's dialog ends before its last key, "x", is read
    std::vector<std::pair<int, int>> before, after;  // (constant, value)
    int result, beeps;
};

TEST_F(ConstantsEditorTest, DialogsAcceptRefuseAndRepair) {
    using namespace constant;
    // A refused Enter beeps and stays in the field, so the next number typed replaces the refused
    // one. Esc ends the dialog and keeps what was typed, after which a pair in the wrong order is
    // repaired by moving the first value: 55 typed over a long term of 39 becomes 38, 90 against a
    // MACD long of 25 becomes 24, and a fast 5 against a slow 10 becomes 11.
    const EditCase cases[] = {
        {"intermediate term 60 accepted", 1, 1, "Enter 60 Enter x", {}, {{phase_short, 10}, {phase_long, 60}}, 1, 0},
        {"intermediate term 61 beeps", 1, 1, "Enter 61 Enter 60 Enter x", {}, {{phase_long, 60}}, 1, 1},
        {"short term 60 beeps", 1, 1, "60 Enter 30 Enter Enter x", {}, {{phase_short, 30}, {phase_long, 49}}, 1, 1},
        {"intermediate term not above the short term beeps", 1, 5, "30 Enter 30 Enter 31 Enter x", {},
         {{ad_short_days, 30}, {ad_long_days, 31}}, 1, 1},
        {"Esc in the short field keeps its typed value", 1, 1, "5 Esc x", {}, {{phase_short, 5}, {phase_long, 49}},
         1, 0},
        {"Esc leaves a short term above the long one: short = long - 1", 1, 5, "55 Esc x", {},
         {{ad_short_days, 38}, {ad_long_days, 39}}, 1, 0},
        {"Left from the long field goes back to the short one", 1, 1, "Enter Left 20 Enter Enter x", {},
         {{phase_short, 20}, {phase_long, 49}}, 1, 0},
        {"Ctrl-Backspace takes both defaults", 1, 1, "C-BS C-BS x", {{phase_short, 3}, {phase_long, 7}},
         {{phase_short, 10}, {phase_long, 49}}, 1, 0},
        {"nothing typed changes nothing", 1, 1, "Enter Enter x", {}, {{phase_short, 10}, {phase_long, 49}}, 0, 0},
        // MACD.
        {"MACD field 2 not above field 1 beeps until field 1 is lowered", 2, 1, "Enter 10 Enter Left 8 Enter Enter Enter x",
         {}, {{macd_short, 8}, {macd_long, 10}, {macd_signal_days, 9}}, 1, 1},
        {"MACD field 2 not above field 1 beeps until it is raised", 2, 1, "Enter 10 Enter 30 Enter Enter x", {},
         {{macd_short, 12}, {macd_long, 30}}, 1, 1},
        {"MACD Left from field 3 back to field 2", 2, 1, "Enter Enter Left 40 Enter 7 Enter x", {},
         {{macd_long, 40}, {macd_signal_days, 7}}, 1, 0},
        {"MACD field 1 Esc ends; short made lower than long", 2, 1, "90 Esc x", {},
         {{macd_short, 24}, {macd_long, 25}}, 1, 0},
        {"MACD field 2 Esc ends", 2, 1, "Enter 50 Esc x", {}, {{macd_long, 50}, {macd_signal_days, 9}}, 1, 0},
        {"MACD field 3 limits", 2, 1, "Enter Enter 0 Enter C-BS x", {{macd_signal_days, 40}},
         {{macd_signal_days, 9}}, 1, 1},
        // Volume oscillator.
        {"slow not below fast beeps", 2, 2, "Enter 25 Enter Left 30 Enter Enter x", {},
         {{volosc_fast_pct, 30}, {volosc_slow_pct, 25}}, 1, 1},
        {"fast left with Esc below slow: fast = slow + 1", 2, 2, "5 Esc x", {},
         {{volosc_fast_pct, 11}, {volosc_slow_pct, 10}}, 1, 0},
        {"fast below 2 beeps", 2, 2, "1 Enter C-BS Enter x", {{volosc_fast_pct, 30}},
         {{volosc_fast_pct, 25}, {volosc_slow_pct, 10}}, 1, 1},
        // ZigZag and the number of days.
        {"code 127 restores the ZigZag's 5", 2, 12, "C-BS x", {{zigzag_pct, 9}}, {{zigzag_pct, 5}}, 1, 0},
        {"ZigZag limits", 2, 12, "20 Enter 0 Enter 12 Enter x", {}, {{zigzag_pct, 12}}, 1, 2},
        {"stochastic days changed", 1, 7, "30 Enter x", {}, {{stoch_days, 30}}, 1, 0},
        {"stochastic days unchanged", 1, 7, "21 Enter x", {}, {{stoch_days, 21}}, 0, 0},
        {"stochastic days up to 165 in four cells", 1, 7, "166 Enter 165 Enter x", {}, {{stoch_days, 165}}, 1, 1},
        {"days left with Esc keep the typed value", 2, 6, "12 Esc x", {}, {{trin_days, 12}}, 1, 0},
        {"0 days beep", 2, 9, "0 Enter 21 Enter x", {}, {{volidx_days, 21}}, 0, 1},
        {"empty days beep", 1, 3, "C-D Enter 9 Enter x", {}, {{va_days, 9}}, 1, 1},
        {"zoom days", 1, 12, "28 Enter 27 Enter x", {}, {{zoom_days, 27}}, 1, 1},
        {"the default of a one-digit constant", 2, 7, "C-BS x", {{sksd_days, 8}}, {{sksd_days, 3}}, 1, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change the constants, so each starts again from the defaults; the values in before
        // must be set after this.
        k = IndicatorConstants{};
        for (const auto& [constant, value] : c.before) constant_at(k, constant) = static_cast<int16_t>(value);
        start(c.keys);
        EXPECT_EQ(edit(c.view, c.selected), c.result);
        for (const auto& [constant, value] : c.after) EXPECT_EQ(constant_at(k, constant), value) << constant;
        EXPECT_EQ(beeps(), c.beeps);
        int code = 0;
        // If the dialog stopped too early, one of its own keys would come back here; if it read
        // too far, the x would be gone.
        EXPECT_EQ(read_key(&code), 0);
        EXPECT_EQ(code, 'x');   // the dialog ended where it should have
    }
}

TEST_F(ConstantsEditorTest, DialogTextsAndFieldsStandWhereTheyShould) {
    struct Text {
        const char* text;
        int x;
    };
    struct Case {
        const char* name;
        int view, selected;
        std::vector<Text> texts;
        std::vector<int> field_xs;  // the fields' left edges, the first one edited first
    };
    // Text cells are 8 pixels wide. The 23 characters of "Number of days [21/21]:" start at x =
    // 152, cell 19, and end before cell 42; one blank follows, so the field starts at cell 43 = 23
    // + 20, x = 344. The two- and three-field dialogs are listed in pieces, each closing part
    // starting where its opening part stops: 16 + 19 x 8 = 168 for "10]: ".
    const Case cases[] = {
        {"number of days", 1, 3, {{"Number of days [21/21]:", 152}}, {8 * (23 + 20)}},
        {"number of days, one-digit default", 1, 9, {{"Number of days [ 6/6]:", 152}}, {8 * (22 + 20)}},
        {"two periods", 1, 1,
         {{"Short term days[10/        Intermediate term days [49/", 16}, {"10]: ", 168}, {"49]: ", 448}}, {208, 488}},
        {"MACD", 2, 1,
         {{"Sm Cnst#1(dys)[12/        Sm Cnst#2(dys)[25/        Sm Cnst SgLn(dys)[9/", 0},
          {"12]: ", 144},
          {"25]: ", 352},
          {"9]: ", 576}},
         {184, 392, 608}},
        {"volume oscillator", 2, 2,
         {{"Sm Const#1 (%) [25/           Sm Const#2 (%) [10/", 16}, {"25]: ", 168}, {"10]: ", 408}}, {208, 448}},
        {"ZigZag", 2, 12, {{"Zigzag constant (%) [5/5]: ", 128}}, {8 * (27 + 16)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k = IndicatorConstants{};
        // The snapshot comes before the first editing key, so it shows the dialog as it opens,
        // with the first field active. Esc then leaves it with nothing typed, hence the result 0.
        start("@snap:dialog Esc Esc Esc x");
        EXPECT_EQ(edit(c.view, c.selected), 0);
        const Picture p = snap("dialog");
        PixelSet expected;
        for (const Text& t : c.texts) {
            const PixelSet lit = text_pixels(t.text, t.x, text_baseline);
            expected.insert(lit.begin(), lit.end());
        }
        // A field of three cells fills 25 pixel columns, over the first of the next cell.
        for (const int x : c.field_xs)
            for (auto it = expected.begin(); it != expected.end();)
                it = it->first >= x && it->first <= x + 24 ? expected.erase(it) : std::next(it);
        // The sets must be equal, so a stray label pixel anywhere in the bottom rows fails as
        // surely as a missing one.
        EXPECT_EQ(showing(p, bottom_row, rgb_of(label)), expected);
        // The field being edited: the selection colour from its left edge on.
        const PixelSet field = showing(p, bottom_row, rgb_of(selection));
        ASSERT_FALSE(field.empty());
        int left = 640;
        for (const auto& [x, y] : field) left = std::min(left, x);
        EXPECT_EQ(left, c.field_xs[0]);
    }
}

TEST_F(ConstantsEditorTest, TheStripIsGivenBackOrLeftForTheZoomedView) {
    start("Enter Enter x");
    const std::vector<uint8_t> before = video().surface.pixels;
    // With nothing changed the whole screen must come back, not just the strip. After a change the
    // readouts higher up are redrawn, so the next run compares only the bottom rows.
    EXPECT_EQ(edit(1, 1), 0);
    EXPECT_TRUE(video().surface.pixels == before);

    start("30 Enter x");
    const std::vector<uint8_t> before_change = bottom_rows();
    EXPECT_EQ(edit(1, 3), 1);
    EXPECT_TRUE(bottom_rows() == before_change);   // "Computing ......" is gone again

    // Under the zoomed view a change leaves the strip cleared, with the key help line.
    start("25 Enter @snap:zoomed x");
    // start() leaves zoom_state alone, so it can be set after it. The constant is still 30 from
    // the run before, which makes the 25 typed here a change.
    s.zoom_state = zoom_shown;
    EXPECT_EQ(edit(1, 3), 1);
    int code = 0;
    (void)read_key(&code);
    const Picture p = snap("zoomed");
    EXPECT_EQ(showing(p, {0, 318, 512, 350}, rgb_of(label)),
              text_pixels("Press F1 for description of key functions.", 40, 25 * 14 - 2));
    // Two opposite corners of the cleared area, (0, 318) and (512, 349), must be background, while
    // the pixels just above and just right of them must still hold the pattern, which pins down
    // its edges.
    EXPECT_EQ(p.at(0, 318), rgb_of(background));
    EXPECT_EQ(p.at(512, 349), rgb_of(background));
    EXPECT_NE(p.at(0, 317), rgb_of(background));   // the zoomed view's strip starts a pixel lower
    EXPECT_NE(p.at(513, 349), rgb_of(background));
    s.zoom_state = zoom_off;
}

TEST_F(ConstantsEditorTest, AnIndicatorWithoutConstantsSaysSoAndWaitsForAKey) {
    // View and indicator number of the entries that have nothing to edit.
    for (const auto& [view, selected] : {std::pair{1, 2}, {1, 6}, {1, 11}, {2, 3}, {2, 4}, {2, 5}, {2, 11}}) {
        SCOPED_TRACE(std::to_string(view) + "/" + std::to_string(selected));
        start("@snap:none q x", 0);
        const std::vector<uint8_t> before = video().surface.pixels;
        EXPECT_EQ(edit(view, selected), 0);
        // The message covers part of the strip while it waits, and the pixels under it must be
        // back once the key is read.
        EXPECT_TRUE(video().surface.pixels == before);
        EXPECT_EQ(showing(snap("none"), strip_area, rgb_of(label)),
                  text_pixels("This indicator has no constants. Press any key to continue.", 16, text_baseline));
        int code = 0;
        EXPECT_EQ(read_key(&code), 0);
        // The q dismissed the message, so x must be the next key.
        EXPECT_EQ(code, 'x');   // one key was read
    }
}

}  // namespace
