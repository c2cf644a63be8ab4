// The list of graphics texts on the picture that a headless snapshot of a graphics
// screen gives as NAME.txt: drawing order, replacement at a pen position, covering by
// fills and mode sets, and the texts that a saved rectangle takes away and brings back.
#include "common/host/graphics_texts.h"

#include "common/graphics/drawing.h"
#include "common/graphics/fonts.h"
#include "common/graphics/text.h"
#include "tests/common/graphics/graphics_fixture.h"

#include <filesystem>
#include <vector>

namespace {

// One step of a case: t text at (a, b); T the same downward; f fill_box(a, b, c, d);
// z fill_size(a, b, c, d); m set_video_mode(a); s save_box(a, b, c, d) into buffer n;
// r restore_box(a, b) from buffer n; c copies buffer n into buffer 2 (pixels without
// the saved texts).
struct Step {
    char kind;
    // A step fills in only what its kind reads; for z the last two are a width and a height, not a
    // corner.
    int a = 0, b = 0, c = 0, d = 0;
    const char* text = "";
    // Comes last, so a step that names a buffer must first spell out all four numbers and an empty
    // text.
    int n = 0;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    // The complete list after the last step, one line for each text with its pen position, so a
    // text that should have gone fails the case as much as a missing one.
    const char* expected;
};

struct GraphicsTextsTest : GraphicsTest {
    ScratchDir dir;
    // The texts of a saved box are kept apart from these bytes, and a copy of the bytes therefore
    // brings back pixels only. Buffers 0 and 1 are the ones saved into; 2 takes the copies.
    std::vector<uint8_t> buffers[3];
    void SetUp() override {
        start_headless("", dir.path);
        graphics_reset_for_tests();
        enter(16, planar_driver);
        // The draw calls below use font 0, so it must be loaded before the first step.
        ASSERT_EQ(load_font(0, "EGA8X14"), 0);
        // Sized for the whole mode 16 screen, so a box of any case fits without working out its
        // own size.
        for (auto& b : buffers) b.assign(static_cast<size_t>(save_size(16, 0, 0, 639, 349)), 0);
    }
    // A failed assertion in here leaves only this function: the remaining steps of the case still
    // run, and the list is still compared.
    void run(const Step& s) {
        switch (s.kind) {
            case 't': ASSERT_EQ(draw_text(0, s.text, 15, s.a, s.b), 0); break;
            case 'T': ASSERT_EQ(draw_text_down(0, s.text, 15, s.a, s.b), 0); break;
            case 'f': fill_box(s.a, s.b, s.c, s.d, 1); break;
            case 'z': fill_size(s.a, s.b, s.c, s.d, 1); break;
            case 'm': ASSERT_EQ(set_video_mode(s.a, 0, 0), 0); break;
            case 's': save_box(s.a, s.b, s.c, s.d, buffers[s.n].data()); break;
            case 'r': restore_box(s.a, s.b, buffers[s.n].data(), 1); break;
            case 'c': buffers[2] = buffers[s.n]; break;
            default: FAIL() << "unknown step " << s.kind;
        }
    }
};

TEST_F(GraphicsTextsTest, TheListFollowsThePicture) {
    // In the fill_size case (10, 30) with width 10 and height 20 covers x 10 to 20 and y 10 to 30,
    // so the text at (21, 30) stays. In the moved box the offset is (10 - 90, 200 - 90) = (-80,
    // 110), which takes the text from (100, 100) to (20, 210). The restored box covers like a
    // fill, so (15, 205) goes while (5, 205) lies left of it. Restored texts join the end of the
    // list, which is why Out comes before In when the box returns to its place.
    const Case cases[] = {
        {"drawing order, the pen position handed to the text",
         {{'t', 10, 20, 0, 0, "Phase"}, {'t', 5, 5, 0, 0, "DJIA"}, {'T', 600, 40, 0, 0, "Up"}},
         "10 20 Phase\n5 5 DJIA\n600 40 Up\n"},
        {"a text at the pen position of an earlier one replaces it",
         {{'t', 10, 20, 0, 0, "12/31/90"}, {'t', 50, 20, 0, 0, "95%"}, {'t', 10, 20, 0, 0, "01/02/91"}},
         "50 20 95%\n10 20 01/02/91\n"},
        {"code page 437 as UTF-8", {{'t', 0, 14, 0, 0, "\xC4\xB3\x18 \xF8"}}, "0 14 ─│↑ °\n"},
        {"an empty text draws nothing and replaces nothing", {{'t', 0, 14, 0, 0, "A"}, {'t', 0, 14, 0, 0, ""}},
         "0 14 A\n"},
        {"a fill covers the pen positions on its edges and inside",
         {{'t', 10, 20, 0, 0, "a"}, {'t', 30, 20, 0, 0, "b"}, {'t', 49, 5, 0, 0, "c"}, {'t', 50, 20, 0, 0, "d"},
          {'t', 40, 21, 0, 0, "e"}, {'f', 30, 5, 49, 20}},
         "10 20 a\n50 20 d\n40 21 e\n"},
        {"a fill given right to left covers the same",
         {{'t', 30, 20, 0, 0, "b"}, {'t', 60, 20, 0, 0, "d"}, {'f', 49, 5, 30, 20}}, "60 20 d\n"},
        {"fill_size covers (x, y - height) to (x + width, y)",
         {{'t', 10, 10, 0, 0, "top"}, {'t', 20, 30, 0, 0, "corner"}, {'t', 21, 30, 0, 0, "beside"},
          {'z', 10, 30, 10, 20}},
         "21 30 beside\n"},
        {"a text drawn over a fill is listed again", {{'t', 10, 20, 0, 0, "old"}, {'f', 0, 0, 639, 349}, {'t', 10, 20, 0, 0, "new"}},
         "10 20 new\n"},
        {"a mode set clears the list", {{'t', 10, 20, 0, 0, "gone"}, {'m', 16}, {'t', 1, 2, 0, 0, "after"}},
         "1 2 after\n"},
        {"a text mode clears it, and texts drawn there are not on any picture",
         {{'t', 10, 20, 0, 0, "gone"}, {'m', 3}, {'t', 1, 2, 0, 0, "unseen"}, {'m', 16}}, ""},
        {"a box restored where it was brings its texts back",
         {{'t', 100, 100, 0, 0, "In"}, {'t', 300, 300, 0, 0, "Out"}, {'t', 200, 150, 0, 0, "Edge"},
          {'s', 90, 90, 200, 150, "", 0}, {'f', 90, 90, 200, 150}, {'t', 120, 120, 0, 0, "Help"},
          {'r', 90, 90, 0, 0, "", 0}},
         "300 300 Out\n100 100 In\n200 150 Edge\n"},
        {"a box restored elsewhere moves its texts by the restore's offset",
         {{'t', 100, 100, 0, 0, "In"}, {'s', 90, 90, 200, 150, "", 0}, {'t', 15, 205, 0, 0, "Covered"},
          {'t', 5, 205, 0, 0, "Left of it"}, {'r', 10, 200, 0, 0, "", 0}},
         "100 100 In\n5 205 Left of it\n20 210 In\n"},
        {"saving into the same buffer again replaces what it kept",
         {{'t', 100, 100, 0, 0, "first"}, {'s', 90, 90, 200, 150, "", 0}, {'f', 90, 90, 200, 150},
          {'s', 90, 90, 200, 150, "", 0}, {'r', 90, 90, 0, 0, "", 0}},
         ""},
        {"two buffers keep their own texts",
         {{'t', 100, 100, 0, 0, "one"}, {'t', 400, 100, 0, 0, "two"}, {'s', 90, 90, 200, 150, "", 0},
          {'s', 390, 90, 500, 150, "", 1}, {'f', 0, 0, 639, 349}, {'r', 390, 90, 0, 0, "", 1}},
         "400 100 two\n"},
        {"a copied buffer brings back no texts, but its pixels still cover",
         {{'t', 100, 100, 0, 0, "saved"}, {'s', 90, 90, 200, 150, "", 0}, {'c', 0, 0, 0, 0, "", 0},
          {'t', 300, 300, 0, 0, "kept"}, {'r', 90, 90, 0, 0, "", 2}},
         "300 300 kept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the list and the picture left by the previous case. The buffers keep their bytes,
        // so each case that restores a box saves it first.
        ASSERT_EQ(set_video_mode(16, 0, 0), 0);
        for (const Step& s : c.steps) run(s);
        EXPECT_EQ(graphics_texts_utf8(video()), c.expected);
    }
}

TEST_F(GraphicsTextsTest, AGraphicsSnapshotListsItsTextsBesideThePicture) {
    ASSERT_EQ(draw_text(0, "Up rating", 15, 8, 30), 0);
    ASSERT_EQ(draw_text(0, "95%", 14, 96, 30), 0);
    host_snapshot("chart");
    // The two texts have different colours, but the list gives only position and text; the colours
    // are left to the picture, so no attribute file is written beside it.
    EXPECT_EQ(read_file(dir.file("chart.txt")), "8 30 Up rating\n96 30 95%\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("chart.attr")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("chart.png")));

    ASSERT_EQ(set_video_mode(3, 0, 0), 0);  // a text mode: the page and its attributes
    host_snapshot("page");
    // 25 rows of 80 cells, each row ended by a line feed: 2025 bytes. Blank cells at the end of a
    // row are written too, or the empty page would be shorter.
    EXPECT_EQ(read_file(dir.file("page.txt")).size(), 25u * 81u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("page.attr")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("page.png")));
}

}  // namespace
