// The pictures the headless backend takes of the graphics modes: the test picture in
// each mode the boards start, compared pixel for pixel with tests/golden/, and the
// colours each kind of display shows.
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/host/screen_image.h"
#include "tests/common/graphics/graphics_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/screen_pixels.h"
#include "tools/gfxdemo/test_picture.h"

#include <filesystem>

namespace {

struct GraphicsSnapshotTest : GraphicsTest {
    ScratchDir dir;
    // Replaces the base set-up instead of calling it, because the headless host must be started
    // with the scratch directory for its snapshots to land there.
    void SetUp() override {
        start_headless("", dir.path);
        graphics_reset_for_tests();
    }
    // Goes through the file on purpose: the host writes NAME.png and the picture is read back from
    // it, so the writing of the picture is tested along with the colours.
    Picture snapshot(const char* name) {
        host_snapshot(name);
        return load_png(dir.file(std::string(name) + ".png"));
    }
};

TEST_F(GraphicsSnapshotTest, TestPictureOfEachBoardMatchesItsGoldenPicture) {
    struct Case {
        const char* name;
        int board, colour, memory_kb, mode;
    };
    constexpr Case cases[] = {
        {"graphics_mode06_cga", 2, 1, 0, 6},
        {"graphics_mode14_ega", 3, 1, 0, 14},
        {"graphics_mode15_mono", 3, 0, 0, 15},
        {"graphics_mode16_vga", 5, 1, 0, 16},
        {"graphics_mode20_hercules", 1, 0, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_reset_for_tests();
        int cls = 0;
        start_graphics(c.board, c.colour, c.memory_kb, &cls, 0);
        // The board, the colour flag and the memory size choose the mode: board 3 starts mode 14
        // with colour and mode 15 without. A wrong mode ends the test here, before a picture of
        // another size is held against the golden one.
        ASSERT_EQ(current_mode(), c.mode);
        draw_test_picture(c.board, cls);
        const Picture actual = snapshot(c.name);
        ASSERT_TRUE(actual.loaded());
        EXPECT_EQ(actual.width, video().surface.width);
        EXPECT_EQ(actual.height, video().surface.height);
        EXPECT_TRUE(picture_matches_golden(std::string(c.name) + ".png", dir.file(std::string(c.name) + ".png")));
    }
}

TEST_F(GraphicsSnapshotTest, SixteenColourModesShowTheirPalette) {
    struct Case {
        const char* name;
        int mode;
        uint32_t colours[16];
    };
    // In the mode 15 row a colour with bit 2 set is white, one with only bit 0 of the two is grey,
    // and the rest are black. So 9 (binary 1001) is grey, 10 (1010) is black and 12 (1100) is
    // white.
    constexpr Case cases[] = {
        // 350 lines: the 64-colour table through the default palette (6 is 20, brown)
        {"mode16", 16, {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF}},
        // 200 lines: the same sixteen colours, bit 4 of the palette as intensity
        {"mode14", 14, {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF}},
        // monochrome: only planes 0 and 2 are shown
        {"mode15", 15, {0x000000, 0xAAAAAA, 0x000000, 0xAAAAAA, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                        0x000000, 0xAAAAAA, 0x000000, 0xAAAAAA, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_reset_for_tests();
        install_planar_driver();
        set_video_mode(c.mode, 0, 0);
        // Colour k fills a strip ten pixels wide from x = k * 10, and the check below reads its
        // middle at k * 10 + 5.
        for (int k = 0; k < 16; ++k) fill_box(k * 10, 0, k * 10 + 9, 9, k);
        const Picture p = snapshot(c.name);
        ASSERT_TRUE(p.loaded());
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(p.at(k * 10 + 5, 5), c.colours[k]);
        }
    }
    // The last case leaves mode 15 and its strips on the surface. Only the palette changes here,
    // so the next snapshot shows that pixels already drawn take the new colour without being drawn
    // again.
    set_palette(1, 0x3C);                              // light red in the 64-colour table
    set_palette(2, 0x10);                              // only the weak green
    const Picture changed = snapshot("changed");
    EXPECT_EQ(changed.at(15, 5), 0xFFFFFFu);       // mode 15: 0x3C has video and intensity
    // The mode set empties the surface, so strips 1 and 2 are drawn anew and the palette is set
    // after it.
    set_video_mode(16, 0, 0);
    fill_box(0, 0, 9, 9, 1);
    fill_box(10, 0, 19, 9, 2);
    set_palette(1, 0x3C);
    set_palette(2, 0x10);
    const Picture p16 = snapshot("changed16");
    // 0x3C is binary 111100: bit 2 gives red 0xAA, and bits 5, 4 and 3 add 0x55 to red, green and
    // blue, which makes 0xFF5555. 0x10 has only bit 4, so green is 0x55 and the rest 0.
    EXPECT_EQ(p16.at(5, 5), 0xFF5555u);
    EXPECT_EQ(p16.at(15, 5), 0x005500u);
}

TEST_F(GraphicsSnapshotTest, TwoColourModesShowTheirTwoColours) {
    struct Case {
        const char* name;
        int board, mode, colour;
        uint32_t dark, light;
    };
    constexpr Case cases[] = {
        {"cga", 2, 6, 0, 0x000000, 0xAAAAAA},           // colour 0 is foreground 7
        {"cga_yellow", 2, 6, 14, 0x000000, 0xFFFF55},
        {"hercules", 1, 20, 0, 0x000000, mono_green},
        {"vga2", 5, 17, 0, 0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_reset_for_tests();
        int cls = 0;
        start_graphics(c.board, 1, 0, &cls, 0);
        // start_graphics has already set the board's own mode with colour 0, so the mode is set
        // again only where a case wants something else: yellow in mode 6, or mode 17 on board 5.
        if (current_mode() != c.mode || c.colour != 0) set_video_mode(c.mode, c.colour, 0);
        for (int k = 0; k < 16; ++k) fill_box(k * 10, 0, k * 10 + 9, 9, k);
        const Picture p = snapshot(c.name);
        ASSERT_TRUE(p.loaded());
        std::set<uint32_t> seen;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) seen.insert(p.at(x, y));
        // Colours 0 to 15 were drawn, and the set is taken over the whole picture. It must equal
        // the pair exactly, so a third colour fails, and so does a picture in which one of the two
        // never appears.
        EXPECT_EQ(seen, (std::set<uint32_t>{c.dark, c.light}));
    }
}

TEST_F(GraphicsSnapshotTest, FourColourModesShowTheCgaPalettes) {
    struct Case {
        int mode, colour, background;
        uint32_t colours[4];
    };
    // The colour number picks the three colours for pixel values 1 to 3, and an odd number gives
    // the bright form of the even one before it. Pixel value 0 shows the background, which is why
    // the first row, with background 1, begins with blue.
    constexpr Case cases[] = {
        {4, 0, 1, {0x0000AA, 0x00AA00, 0xAA0000, 0xAA5500}},
        {4, 1, 0, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},
        {4, 2, 0, {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
        {4, 3, 0, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {5, 4, 0, {0x000000, 0x00AAAA, 0xAA0000, 0xAAAAAA}},
        {5, 5, 0, {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        graphics_reset_for_tests();
        install_cga_driver();
        set_video_mode(c.mode, c.colour, c.background);
        for (int k = 0; k < 4; ++k) fill_box(k * 10, 0, k * 10 + 9, 9, k);
        // Takes the picture straight from the surface, with no file in between.
        const ScreenImage image = surface_image(video());
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // Three bytes per pixel, row after row: with a width of 320, strip 1 is read at (5 *
            // 320 + 15) * 3 = 4845.
            const size_t at = static_cast<size_t>(k * 10 + 5) * 3 + static_cast<size_t>(5 * image.width) * 3;
            const uint32_t rgb = static_cast<uint32_t>(image.rgb[at]) << 16 | static_cast<uint32_t>(image.rgb[at + 1]) << 8 |
                                 image.rgb[at + 2];
            EXPECT_EQ(rgb, c.colours[k]);
        }
    }
}

TEST_F(GraphicsSnapshotTest, TextModesWriteNoPicture) {
    // The set-up enters no graphics mode, so the host is still in text mode here and writes the
    // page as text.
    host_snapshot("text");
    EXPECT_TRUE(std::filesystem::exists(dir.file("text.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("text.png")));
    bios_set_mode(64);                                 // a mode without a surface: nothing to show
    host_snapshot("empty");
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

}  // namespace
