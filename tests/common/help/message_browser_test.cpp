/*
 * Runs the message browser headless against a small compiled help file and checks what it draws,
 * how keys move it, what it returns and what it leaves on the screen. SetUp sets the colours and
 * compiles six messages into the help file; start() then loads a key script, opens graphics mode
 * and paints a pattern for the browse to draw over. In a script "@snap:a" saves a picture that
 * snap("a") reads back. Tests pick pixels out of these pictures by colour, and compare surface()
 * before and after a browse to see whether the screen was put back.
 */
#include "common/help/message_browser.h"

#include "common/files/system_parameters.h"
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/host/screen_image.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"
#include "tools/msgc/message_compiler.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = PixelSet;
using Box = PixelBox;

// 640 x 350 in 16 colours: W = 8, H = 14.  Window (top, bottom, left, right) of a
// message covers x (left - 1) 8 .. right 8 and y (top - 1) 14 .. bottom 14 - 3.
constexpr Box window_of_10{8, 14, 240, 67};    // rows 2-5, columns 2-30
// Message 20 has rows 8-11 and columns 2-30: y runs from (8 - 1) 14 = 98 to 11 * 14 - 3 = 151, x
// from (2 - 1) 8 = 8 to 30 * 8 = 240. A box has to change along with its message in SetUp.
constexpr Box window_of_20{8, 98, 240, 151};   // rows 8-11
constexpr Box window_of_30{8, 182, 240, 235};  // rows 14-17
// Shares its top left corner with window_of_10, so shown_message() cannot tell messages 40 to 42
// from message 10.
constexpr Box window_of_40{8, 14, 400, 137};   // rows 2-10, columns 2-50 (41 and 42 too)
constexpr Box hint_area{0, 315, 512, 350};

// The bounds are text rows and columns counted from 1, and the title is made from the number, as
// in "Title 10".
MessageSource message(int number, int top, int bottom, int left, int right, std::vector<std::string> lines) {
    MessageSource m;
    m.number = number;
    m.top = top;
    m.bottom = bottom;
    m.left = left;
    m.right = right;
    m.title = "Title " + std::to_string(number);
    m.lines = std::move(lines);
    return m;
}

struct MessageBrowserTest : ::testing::Test {
    ScratchDir dir;
    ScratchDir snaps;
    // These differ from one another and from the pattern's colours, so a pixel's colour alone
    // tells message text, hint text, cleared ground and untouched screen apart.
    static constexpr int line_colour = 12, hint_colour = 15, background = 1;

    void SetUp() override {
        program().parameters.colour_scheme = colour_defaults;
        program().parameters.colour_scheme.screen_fg = hint_colour;
        program().parameters.colour_scheme.screen_bg = background;
        program().parameters.colour_scheme.plot_data = 14;
        program().parameters.colour_scheme.plot_selection = line_colour;
        program().colour_display = 1;
        const std::vector<MessageSource> messages = {
            message(10, 2, 5, 2, 30, {"ten one", "ten two", "ten three (not shown: one page only)"}),
            message(20, 8, 11, 2, 30, {"twenty one"}),
            message(30, 14, 17, 2, 30, {"thirty one", "thirty two"}),
            message(40, 2, 10, 2, 50, {"forty"}),
            message(41, 2, 10, 2, 50, {"forty-one", "picked"}),
            message(42, 2, 10, 2, 50, {"forty-two", "the pages of one pick"}),
        };
        write_file(dir.file("HELP.MSG"), build_message_file(messages));
        program().help_file_name = dir.file("HELP.MSG");
    }
    // program() is shared by the whole process, so the colours and the help file name set here
    // must not reach the next test.
    void TearDown() override {
        graphics_reset_for_tests();
        program() = ProgramState{};
    }
    // The screen the browser works over: a pattern in colours it never uses itself.
    void start(const std::string& keys) {
        // A test may call start() again for a new script and a freshly painted screen. A failed
        // ASSERT in here ends start() but not the test that called it.
        start_headless(keys, snaps.path);
        graphics_reset_for_tests();
        int cls = 0;
        start_graphics(5, 1, 256, &cls, 0);
        ASSERT_EQ(current_mode(), 16);
        // Rows take colours 2 to 8 and the columns drawn over them 3 to 7, so 1, 12 and 15 are
        // left to the browser. Row 68, for example, gets 2 + 68 % 7 = 7.
        for (int y = 0; y < 350; ++y) draw_line(0, y, 639, y, 2 + y % 7);
        for (int x = 0; x < 640; x += 9) draw_line(x, 0, x, 349, 3 + x % 5);
    }
    // Returns a copy, so a surface kept from before a browse is not changed by later drawing.
    static std::vector<uint8_t> surface() { return video().surface.pixels; }
    Picture snap(const std::string& name) const { return load_png(snaps.file(name + ".png")); }
    // Which of the messages 10, 20 and 30 a snapshot shows (0 none, -1 several).
    int shown_message(const std::string& name) const {
        const Picture p = snap(name);
        // A picture without width gives -2, which keeps a missing snapshot apart from one that
        // shows no message (0).
        if (p.width == 0) return -2;
        const uint32_t lines = rgb_of(line_colour);
        int found = 0;
        const std::pair<int, Box> windows[] = {{10, window_of_10}, {20, window_of_20}, {30, window_of_30}};
        for (const auto& [number, box] : windows) {
            if (showing(p, box, lines).empty()) continue;
            // The first window with text gives its number; a second turns that into -1, and a
            // third leaves it at -1.
            found = found == 0 ? number : -1;
        }
        return found;
    }
};

TEST_F(MessageBrowserTest, PgDnAndPgUpWalkTheListRoundAndEscPutsTheScreenBack) {
    start("@snap:a PgDn @snap:b PgDn @snap:c PgUp @snap:d PgUp @snap:e F1 x Home @snap:f Esc");
    const std::vector<uint8_t> before = surface();
    std::vector<int16_t> list(50, 0);
    // Entries that are zero or negative are gaps: from 20 at index 7, PgDn passes the -4 and the
    // zeros, goes round the end and stops at index 3.
    list[3] = 10;
    list[7] = 20;
    list[20] = -4;
    EXPECT_EQ(browse_messages(list.data(), 50, browse_plain, "Hint"), 0);
    EXPECT_EQ(shown_message("a"), 10);
    EXPECT_EQ(shown_message("b"), 20);
    EXPECT_EQ(shown_message("c"), 10);   // round past the end
    EXPECT_EQ(shown_message("d"), 20);   // and back past the start
    EXPECT_EQ(shown_message("e"), 10);
    EXPECT_EQ(shown_message("f"), 10);   // F1 in a plain list and other keys stay
    EXPECT_TRUE(surface() == before);
}

TEST_F(MessageBrowserTest, AMessageMissingFromTheFileIsPassedInTheDirectionOfTheWalk) {
    start("@snap:a PgDn @snap:b PgUp @snap:c PgUp @snap:d PgUp @snap:e PgUp @snap:f Esc");
    // The script's walk is 10, PgDn to 20, PgUp to 10, PgUp round the start to 30, then 20 and 10,
    // so 99 is met once going forward and twice going back.
    const int16_t list[] = {10, 99, 20, 30};
    EXPECT_EQ(browse_messages(list, 4, browse_plain, "Hint"), 0);
    EXPECT_EQ(shown_message("a"), 10);
    EXPECT_EQ(shown_message("b"), 20);   // 99 passed going forward
    EXPECT_EQ(shown_message("c"), 10);   // and going back
    EXPECT_EQ(shown_message("d"), 30);
    EXPECT_EQ(shown_message("e"), 20);
    EXPECT_EQ(shown_message("f"), 10);
}

TEST_F(MessageBrowserTest, TheWindowShowsTheFirstPageBelowTheHeaderLine) {
    start("@snap:a Esc");
    const int16_t list[] = {10};
    EXPECT_EQ(browse_messages(list, 1, browse_plain, "Hint"), 0);
    const Picture p = snap("a");
    // Rows 3 and 4 (bottom - top - 1 lines) at x = 2 W, baselines 3 H - 2 and 4 H - 2.
    Pixels expected = text_pixels("ten one", 16, 40);
    const Pixels second = text_pixels("ten two", 16, 54);
    expected.insert(second.begin(), second.end());
    // The sets must be equal, so this also shows that neither the third line nor the title is
    // drawn in the line colour. The box stops above the hint strip.
    EXPECT_EQ(showing(p, {0, 0, 639, 300}, rgb_of(line_colour)), expected);
    // The rest of the window is cleared, up to three pixels above its last row's bottom.
    const uint32_t cleared = rgb_of(background);
    // Two opposite corners are cleared, while the pixels just right of, below and left of the
    // window still hold the pattern.
    EXPECT_EQ(p.at(8, 14), cleared);
    EXPECT_EQ(p.at(240, 67), cleared);
    EXPECT_NE(p.at(241, 67), cleared);
    EXPECT_NE(p.at(240, 68), cleared);
    EXPECT_NE(p.at(7, 14), cleared);
}

TEST_F(MessageBrowserTest, HintTextAndPlace) {
    struct Case {
        const char* name;
        int count, style;
        const char* hint;
        const char* shown;
        int x;
    };
    const Case cases[] = {
        {"one entry", 1, browse_plain, "Press PgDn for more.", "Press ESCape to quit.", 40},
        {"one entry, pick style", 1, browse_pick, "Press PgDn for more.", "Press ESCape to quit.", 40},
        {"a list", 2, browse_plain, "Press PgDn for more.", "Press PgDn for more.", 24},
        {"a pick list", 2, browse_pick, "Press PgDn for more.", "Press PgDn for more.", 160},
    };
    // The list has two entries throughout, and count decides how many the browser sees. With one
    // entry the hint passed in gives way to the text about ESCape, in both styles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("@snap:a Esc");
        const int16_t list[] = {10, 20};
        EXPECT_EQ(browse_messages(list, c.count, c.style, c.hint), 0);
        // On the strip under the charts, baseline 25 H - 2.
        EXPECT_EQ(showing(snap("a"), hint_area, rgb_of(hint_colour)), text_pixels(c.shown, c.x, 348));
        EXPECT_EQ(showing(snap("a"), {0, 0, 639, 314}, rgb_of(hint_colour)), Pixels{});
        const Picture p = snap("a");
        // The strip covers x 0 to 512 and y 315 to 349; one pixel further right or up the pattern
        // is intact.
        EXPECT_EQ(p.at(0, 315), rgb_of(background));
        EXPECT_EQ(p.at(512, 349), rgb_of(background));
        EXPECT_NE(p.at(513, 349), rgb_of(background));
        EXPECT_NE(p.at(0, 314), rgb_of(background));
    }
}

TEST_F(MessageBrowserTest, APickLeavesTheScreenSavedForTheBrowseThatFollows) {
    // One script serves both browses: the first reads up to F1, and the second goes on from
    // "@snap:after_pick".
    start("PgDn @snap:picked F1 @snap:after_pick PgDn @snap:second Esc");
    const std::vector<uint8_t> before = surface();
    const int16_t picks[] = {40, 41};
    // PgDn has moved to 41, at index 1, when F1 ends the browse with 1; the browses ended by Esc
    // return 0.
    EXPECT_EQ(browse_messages(picks, 2, browse_pick, "Pick one"), 1);
    const std::vector<uint8_t> after_pick = surface();
    EXPECT_TRUE(after_pick != before);   // the picked message stays on the screen
    const int16_t pages[] = {42, 40};
    // This style saves nothing itself and restores what the pick saved, so the screen returns to
    // its state before the first browse.
    EXPECT_EQ(browse_messages(pages, 2, browse_after_pick, "Its pages"), 0);
    EXPECT_TRUE(surface() == before);   // put back once, at the end of the second browse
    // The second browse drew over the first's window without saving it again.
    const Picture second = snap("second");
    EXPECT_FALSE(showing(second, window_of_40, rgb_of(line_colour)).empty());

    // Its saved areas are gone: another browse after a pick restores nothing.
    start("Esc");
    const std::vector<uint8_t> fresh = surface();
    const int16_t one[] = {10};
    EXPECT_EQ(browse_messages(one, 1, browse_after_pick, "Hint"), 0);
    std::vector<uint8_t> now = surface();
    // The surface has one byte per pixel at y * 640 + x. The points (20, 20) and (20, 340) lie in
    // the window and the hint strip, and (600, 200) lies outside both, where the pattern must
    // survive.
    EXPECT_EQ(now[static_cast<size_t>(20 * 640 + 20)], background);   // the window stays cleared
    EXPECT_EQ(now[static_cast<size_t>(340 * 640 + 20)], background);  // and the hint strip
    EXPECT_EQ(now[static_cast<size_t>(200 * 640 + 600)], fresh[static_cast<size_t>(200 * 640 + 600)]);
}

TEST_F(MessageBrowserTest, AListWithNothingToShowEndsAtOnce) {
    struct Case {
        const char* name;
        std::vector<int16_t> list;
    };
    // An entry can fail by not being positive or by having no message in the file; the walk has to
    // end even when a whole round finds nothing.
    const Case cases[] = {
        {"no positive entry", {0, -1, 0}},
        {"an empty list", {}},
        {"every listed message missing", {0, 98, 99, 0}},
        {"every listed message missing, one entry", {97}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("Esc");
        const std::vector<uint8_t> before = surface();
        EXPECT_EQ(browse_messages(c.list.data(), static_cast<int>(c.list.size()), browse_plain, "Hint"), 0);
        EXPECT_TRUE(surface() == before);
        int code = 0;
        // Esc is still waiting in the script, which proves that the browse returned without asking
        // for a key.
        EXPECT_EQ(read_key(&code), 0);   // the browse read no key
        EXPECT_EQ(code, 27);
    }
}

TEST_F(MessageBrowserTest, WithoutTheHelpFileNothingIsShown) {
    start("Esc");
    // No such file is ever written to the scratch folder. The result is -1 here, against 0 for a
    // list with nothing to show.
    program().help_file_name = dir.file("MISSING.MSG");
    const std::vector<uint8_t> before = surface();
    const int16_t list[] = {10};
    EXPECT_EQ(browse_messages(list, 1, browse_plain, "Hint"), -1);
    EXPECT_TRUE(surface() == before);
}

}  // namespace
