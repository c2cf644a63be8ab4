// The market timing screen drawn in the terminal as sixel images: the real program on a
// pseudo-terminal of the test's own, which plays the terminal (it answers the
// device-attributes query and the text-area size report as told, or not at all,
// tests/support/pty_terminal.h) and reads the images back with libsixel's decoder.  The pictures are compared with the
// headless snapshots of the same keys.
#include "common/host/terminal/sixel_frame.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sixel images in the output, whole ones only.
std::vector<std::string> images(const std::string& out) {
    std::vector<std::string> found;
    for (size_t at = out.find("\033P"); at != std::string::npos; at = out.find("\033P", at + 2)) {
        const size_t end = out.find("\033\\", at);
        if (end == std::string::npos) break;
        found.push_back(out.substr(at, end + 2 - at));
        at = end;
    }
    return found;
}

uint32_t rgb_at(const IndexedPicture& p, int x, int y) {
    const size_t i = static_cast<size_t>(p.index[static_cast<size_t>(y * p.width + x)]) * 3;
    if (i + 2 >= p.palette.size()) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(p.palette[i]) << 16 | static_cast<uint32_t>(p.palette[i + 1]) << 8 | p.palette[i + 2];
}

// Pixels of the decoded image whose colour is off by more than the percentages a sixel
// colour is given in.
int pixels_unlike(const IndexedPicture& shown, const IndexedPicture& expected) {
    if (shown.width != expected.width || shown.height != expected.height) return -1;
    int unlike = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t a = rgb_at(shown, x, y), b = rgb_at(expected, x, y);
            for (int shift : {16, 8, 0})
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                    ++unlike;
                    break;
                }
        }
    return unlike;
}

// libsixel, for reading back the images the terminal was sent.
SixelLibrary& sixel_library() {
    static SixelLibrary lib;
    return lib;
}

// Waits until the last image shown is the picture wanted (a screen that takes a while
// to draw is shown as it goes, so an image may come before the screen waits for keys,
// and the screen drops the keys typed ahead of it).
bool wait_for_picture(PtyTerminal& pty, const IndexedPicture& want, size_t images_before = 0, int* unlike = nullptr) {
    return pty.wait_for([&](const std::string& o) {
        const std::vector<std::string> all = images(o);
        if (all.size() <= images_before) return false;
        IndexedPicture last;
        if (!decode_sixel(sixel_library(), all.back(), &last)) return false;
        const int n = pixels_unlike(last, want);
        if (unlike != nullptr) *unlike = n;
        return n == 0;
    });
}

// A demo installation as of 12/22/2026 with three years of market history (its holiday
// table out of date: the market timing screen starts with that warning), and the
// pictures the screen shows headless.
struct Demo {
    ScratchDir dir;
    ScratchDir shots;
    std::string today;
    std::map<std::string, std::string> env{{"QOR_TODAY", "12/22/2026"}};
    Demo() {
        EXPECT_EQ(run_program("demo_install", {dir.path}, dir.path, {}).status, 0);
        for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"}) write_file(dir.file(f), read_file(bin_path(f)));
        EXPECT_EQ(run_program("kel", {"demo", "--data", dir.file("QOR/DATA"), "--from", "2023-12-21", "--to", "2026-12-21"},
                              dir.path, {})
                      .status,
                  0);
        today = run_program("demo_install", {"--today"}, dir.path, env).out;
        while (!today.empty() && today.back() == '\n') today.pop_back();
    }
    std::vector<std::string> timing() const { return {bin_path("timing"), "S", today, "0", "5", "3", "5", "1"}; }
    // The pictures of the named snapshots of a key script, at the picture's size in
    // the terminal.
    std::map<std::string, IndexedPicture> headless(const std::string& keys, int width, int height) {
        std::map<std::string, std::string> e = env;
        e["QOR_DISPLAY"] = "headless";
        e["QOR_KEYS"] = keys;
        e["QOR_SNAPSHOT_DIR"] = shots.path;
        std::vector<std::string> args = timing();
        args.erase(args.begin());
        const RunResult run = run_program("timing", args, dir.path, e);
        EXPECT_EQ(run.status, 3) << run.err << run.out;
        std::map<std::string, IndexedPicture> pictures;
        for (size_t at = keys.find("@snap:"); at != std::string::npos; at = keys.find("@snap:", at + 1)) {
            const std::string name = keys.substr(at + 6, keys.find(' ', at) - at - 6);
            const Picture png = load_png(shots.file(name + ".png"));
            const ScreenImage image{png.width, png.height, png.rgb};
            EXPECT_TRUE(index_picture(image, width, height, &pictures[name])) << name;
        }
        return pictures;
    }
};

bool is_sixel_reply_ready() { return open_sixel(sixel_library()); }

// 80 x 25 cells of 12 x 24 pixels that answer the device-attributes query with reply.
TerminalPlay sixel_terminal(const char* reply) {
    TerminalPlay play;
    play.pixel_w = 960;
    play.pixel_h = 600;
    play.attributes_reply = reply;
    return play;
}

// The terminal answers that it draws sixel images and tells its size in pixels: the
// chart comes as one image, at 4:3, in the middle; the screen's keys work; an ignored
// key sends nothing; Esc gives the terminal back.
TEST(TerminalSixelTest, TheChartComesAsAnImageAndAnswersItsKeys) {
    if (!is_sixel_reply_ready()) GTEST_SKIP() << "libsixel is not installed";
    Demo demo;
    // The EGA's 640 x 350 once, as 640 x 480.
    TerminalPlay play = sixel_terminal("\033[?63;1;2;4;6;9;15;22c");
    play.limit_reply = "\033[?2;0;1000;1000S";
    std::map<std::string, IndexedPicture> expected =
        demo.headless("Space @snap:chart Down @snap:down Enter @snap:enter + @snap:nyse Z F1 @snap:help Esc @snap:back",
                      640, 480);
    PtyTerminal pty(play, demo.dir.path, demo.timing(), demo.env);
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.wait_for([](const std::string& o) { return o.find("Press any key") != std::string::npos; }));
    EXPECT_TRUE(images(pty.out()).empty()) << "the text screen is text";
    pty.type(" ");
    ASSERT_TRUE(pty.wait_for([](const std::string& o) { return !images(o).empty(); }));
    const size_t first_image = pty.out().find("\033P");
    const std::string before = pty.out().substr(0, first_image);
    EXPECT_NE(before.rfind("\033[?25l"), std::string::npos) << "the cursor hidden";
    EXPECT_EQ(before.substr(before.size() - 7), "\033[3;14H") << "placed at row 3, column 14: centred";

    // The screen drops the keys typed ahead of it (as it did on the PC), so each key
    // waits for the picture it gives.
    struct Step {
        const char* keys;
        const char* picture;
    };
    const Step steps[] = {{"", "chart"}, {"\033OB", "down"}, {"\r", "enter"}, {"+", "nyse"},
                          {"\033OP", "help"}, {"\033", "back"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.picture);
        const size_t sent_before = images(pty.out()).size();
        if (std::string(step.picture) == "help") {
            // Z means nothing to the screen: the picture stays, and nothing is sent.
            pty.type("Z");
            pty.wait_for([](const std::string&) { return false; }, 200);
            EXPECT_EQ(images(pty.out()).size(), sent_before) << "Z sent no picture";
        }
        pty.type(step.keys);
        int unlike = -2;
        const bool shown =
            wait_for_picture(pty, expected[step.picture], step.keys[0] == '\0' ? 0 : sent_before, &unlike);
        EXPECT_TRUE(shown) << unlike << " pixels unlike the headless picture";
    }
    pty.type("\033");
    EXPECT_EQ(pty.wait_exit(), 0);
    const std::string& out = pty.out();
    const std::string after = out.substr(out.rfind("\033\\"));
    EXPECT_NE(after.find("\033[H\033[2J"), std::string::npos) << "the image cleared with the screen";
    EXPECT_NE(after.find("\033[?1049l"), std::string::npos) << "back on the normal screen";
    EXPECT_NE(after.find("\033[?25h"), std::string::npos) << "the cursor shown again";
}

// Back in a text mode the image goes with the screen and the text page is drawn again.
TEST(TerminalSixelTest, TheReturnToTextClearsTheImage) {
    if (!is_sixel_reply_ready()) GTEST_SKIP() << "libsixel is not installed";
    struct Case {
        const char* board;
        int width;  // of the picture: the mode's own width once
    };
    const Case cases[] = {{"3", 640}, {"1", 720}};  // EGA 640 x 350; Hercules 720 x 348, back to mode 7
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        PtyTerminal pty(sixel_terminal("\033[?62;4c"), dir.path, {bin_path("gfxdemo"), c.board}, {});
        ASSERT_TRUE(pty.wait_for([](const std::string& o) { return !images(o).empty(); }));
        IndexedPicture shown;
        ASSERT_TRUE(decode_sixel(sixel_library(), images(pty.out()).back(), &shown));
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.width * 3 / 4);
        const size_t image_end = pty.out().rfind("\033\\");
        pty.type("\033");
        ASSERT_TRUE(pty.wait_for([&](const std::string& o) {
            return o.find("back in text mode", image_end) != std::string::npos;
        }));
        const std::string after = pty.out().substr(image_end);
        const size_t cleared = after.find("\033[H\033[2J");
        EXPECT_NE(cleared, std::string::npos);
        EXPECT_LT(cleared, after.find("back in text mode")) << "cleared, then the page";
        pty.type("x");
        EXPECT_EQ(pty.wait_exit(), 0);
        EXPECT_TRUE(images(pty.out().substr(image_end + cleared)).empty()) << "no image after the clearing";
    }
}

// Told to draw sixel images (QOR_GRAPHICS=sixel), the terminal is not asked whether it
// can; where its size comes without pixels it is asked for them, and for the largest
// image it draws.
TEST(TerminalSixelTest, ToldToDrawImagesAndAskedForTheSizes) {
    if (!is_sixel_reply_ready()) GTEST_SKIP() << "libsixel is not installed";
    struct Case {
        const char* what;
        const char* area_reply;
        const char* limit_reply;
        int width;
    };
    const Case cases[] = {
        // 100 x 40 cells of 16 x 26: room for the EGA's width twice.
        {"twice", "\033[4;1040;1600t", "", 1280},
        {"within the terminal's limit", "\033[4;1040;1600t", "\033[?2;0;1000;1000S", 640},
        {"a limit not known", "\033[4;1040;1600t", "\033[?2;3;0;0S", 1280},
        {"no size in pixels: a cell of 8 x 16", "", "", 640},
    };
    Demo demo;
    std::map<int, IndexedPicture> chart;
    for (const int width : {640, 1280}) chart[width] = demo.headless("Space @snap:chart", width, width * 3 / 4)["chart"];
    demo.env["QOR_GRAPHICS"] = "sixel";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalPlay play;
        play.columns = 100;
        play.rows = 40;
        play.area_reply = c.area_reply;
        play.limit_reply = c.limit_reply;
        play.attributes_reply = "\033[?63;4c";
        PtyTerminal pty(play, demo.dir.path, demo.timing(), demo.env);
        ASSERT_TRUE(pty.wait_for([](const std::string& o) { return o.find("Press any key") != std::string::npos; }));
        EXPECT_EQ(pty.out().find("\033[c"), std::string::npos) << "not asked whether it can";
        pty.type(" ");
        EXPECT_TRUE(wait_for_picture(pty, chart[c.width])) << "the chart at " << c.width << " x " << c.width * 3 / 4;
        pty.type("\033");
        EXPECT_EQ(pty.wait_exit(), 0);
    }
}

// The terminal's sizes are believed within bounds, whatever it reports: each of these
// ends in a picture of at most 4096 x 3072 pixels, in a program of ordinary size.
TEST(TerminalSixelTest, SizesPastBeliefEndInAPictureWithinBounds) {
    if (!is_sixel_reply_ready()) GTEST_SKIP() << "libsixel is not installed";
    struct Case {
        const char* what;
        int pixels;              // the terminal's size in pixels, each way (0: none)
        const char* area_reply;  // its report of the text area
        int width;               // of the picture: cells of 64 x 128 at most, else 8 x 16
                                 // (80 x 25 cells, less the last row)
    };
    const Case cases[] = {
        {"a text area of 999999 pixels", 0, "\033[4;999999;999999t", 3840},
        {"a terminal of 20000 x 20000 pixels", 20000, "", 3840},
        {"a terminal of 65535 x 65535 pixels", 65535, "", 3840},
        {"a text area of no pixels", 0, "\033[4;0;0t", 512},
        {"a text area of less than none", 0, "\033[4;-1;-1t", 512},
    };
    Demo demo;
    demo.env["QOR_GRAPHICS"] = "sixel";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalPlay play;
        play.pixel_w = play.pixel_h = c.pixels;
        play.area_reply = c.area_reply;
        play.attributes_reply = "\033[?63;4c";
        PtyTerminal pty(play, demo.dir.path, demo.timing(), demo.env);
        ASSERT_TRUE(pty.wait_for([](const std::string& o) { return o.find("Press any key") != std::string::npos; }));
        pty.type(" ");
        ASSERT_TRUE(pty.wait_for([](const std::string& o) { return !images(o).empty(); }));
        IndexedPicture shown;
        ASSERT_TRUE(decode_sixel(sixel_library(), images(pty.out()).back(), &shown));
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.width * 3 / 4);
        const long peak_kb = pty.peak_memory_kb();
        EXPECT_GT(peak_kb, 0);
        EXPECT_LT(peak_kb, 200 * 1024) << "KB at the most";
        // The screen drops the keys typed while it draws: Esc once it waits for one.
        ASSERT_TRUE(pty.wait_until_reading());
        pty.type("\033");
        EXPECT_EQ(pty.wait_exit(), 0);
    }
}

// A terminal that answers the query without sixel, or not at all, gets the sentence it
// got before, and no wait for it: the question went out as the terminal opened.  So
// does one told not to draw the graphics screen.
TEST(TerminalSixelTest, ATerminalWithoutImagesGetsTheWindowsSentenceAtOnce) {
    struct Case {
        const char* what;
        const char* reply;
        const char* graphics;
        const char* sentence;
    };
    const Case cases[] = {
        {"answers without sixel", "\033[?1;2c", "", "This program needs a display for its window"},
        {"answers nothing", "", "", "This program needs a display for its window"},
        {"no graphics wanted", "\033[?63;4c", "none", "is not shown with QOR_GRAPHICS=none"},
        {"the window wanted", "\033[?63;4c", "window", "This program needs a display for its window"},
    };
    Demo demo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalPlay play;
        play.attributes_reply = c.reply;
        std::map<std::string, std::string> env = demo.env;
        if (c.graphics[0] != '\0') env["QOR_GRAPHICS"] = c.graphics;
        PtyTerminal pty(play, demo.dir.path, demo.timing(), env);
        ASSERT_TRUE(pty.wait_for([](const std::string& o) { return o.find("Press any key") != std::string::npos; }));
        const auto typed = Clock::now();
        pty.type(" ");
        EXPECT_EQ(pty.wait_exit(), 2);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count();
        EXPECT_NE(pty.out().find(c.sentence), std::string::npos) << pty.out();
        EXPECT_TRUE(images(pty.out()).empty());
        // The reply had the time the warning was up; whatever is left of half a second is
        // all the program may wait (with room for a loaded machine).
        EXPECT_LT(took, 1500) << "ms from the key to the end";
    }
    // A choice the host does not have is refused before anything is shown.
    std::map<std::string, std::string> env = demo.env;
    env["QOR_GRAPHICS"] = "kitty";
    PtyTerminal pty(TerminalPlay{}, demo.dir.path, demo.timing(), env);
    EXPECT_EQ(pty.wait_exit(), 2);
    EXPECT_NE(pty.out().find("QOR_GRAPHICS=kitty is not a choice this program has"), std::string::npos) << pty.out();
}

}  // namespace

namespace {

// The menu in a terminal that answers that it draws sixel images, with no desktop: it
// starts the market timing screen (rather than saying there is no window display) and
// hands it the terminal's images, so that the screen draws its chart without asking the
// terminal again.
TEST(TerminalSixelTest, TheMenuHandsTheTerminalsImagesToTheScreenItStarts) {
    if (!is_sixel_reply_ready()) GTEST_SKIP() << "libsixel is not installed";
    Demo demo;
    const IndexedPicture chart = demo.headless("Space @snap:chart", 640, 480)["chart"];
    PtyTerminal pty(sixel_terminal("\033[?62;4c"), demo.dir.path, {bin_path("menu"), "F", "-1", "3", "5", "1", "1"}, demo.env);
    // The menu drops the keys typed before it waits for one: each goes once it is drawn
    // (the keys are dropped as the drawing is sent, so half a second after it is ample).
    const auto menu_drawn = [&](size_t from) {
        const bool drawn =
            pty.wait_for([&](const std::string& o) { return o.find("Esc leaves.", from) != std::string::npos; });
        pty.wait_for([](const std::string&) { return false; }, 500);
        return drawn;
    };
    ASSERT_TRUE(menu_drawn(0));
    const size_t menu_shown = pty.out().size();
    pty.type("M");
    size_t warning = std::string::npos;
    ASSERT_TRUE(pty.wait_for([&](const std::string& o) {
        warning = o.find("Press any key", menu_shown);
        return warning != std::string::npos;
    })) << testing::PrintToString(pty.out().substr(menu_shown));
    EXPECT_EQ(pty.out().substr(menu_shown, warning - menu_shown).find("\033[c"), std::string::npos)
        << "the screen did not ask the terminal again";
    pty.type(" ");
    // The screen drops the keys typed before it is drawn: Esc once the chart is all there.
    ASSERT_TRUE(wait_for_picture(pty, chart));
    const size_t image_end = pty.out().rfind("\033\\");
    pty.type("\033");
    ASSERT_TRUE(menu_drawn(image_end));
    pty.type("L");
    EXPECT_EQ(pty.wait_exit(), 0);
}

}  // namespace

namespace {

// The chart drops the keys typed while it draws (a held key does not run it away), but
// never those of the input a key opens: two Rights, D and a date in one write give one
// Right and the period of that date.
TEST(TerminalSixelTest, TheChartKeepsTheKeysOfTheDateTypedAfterD) {
    if (!is_sixel_reply_ready()) GTEST_SKIP() << "libsixel is not installed";
    Demo demo;
    TerminalPlay play = sixel_terminal("\033[?63;1;2;4;6;9;15;22c");
    play.limit_reply = "\033[?2;0;1000;1000S";
    std::map<std::string, IndexedPicture> expected =
        demo.headless("Space @snap:chart Right D 062626 @snap:loaded", 640, 480);
    PtyTerminal pty(play, demo.dir.path, demo.timing(), demo.env);
    ASSERT_TRUE(pty.wait_for([](const std::string& o) { return o.find("Press any key") != std::string::npos; }));
    pty.type(" ");
    ASSERT_TRUE(wait_for_picture(pty, expected["chart"]));
    const size_t before = images(pty.out()).size();
    pty.type("\033OC\033OCD062626");
    int unlike = -2;
    EXPECT_TRUE(wait_for_picture(pty, expected["loaded"], before, &unlike)) << unlike << " pixels unlike";
    pty.type("\033");
    EXPECT_EQ(pty.wait_exit(), 0);
}

}  // namespace
