/*
 * Drives the graphics library through start_graphics, set_video_mode and the driver installers,
 * then compares two global records: graphics(), what the library believes, and video(), what the
 * simulated display holds. Most tests loop over a table of inputs with the expected results and
 * use SCOPED_TRACE to name the row that failed. Both records outlive a single call, so a row sees
 * what the row before left unless the test resets it or sets a mode first. Several tests rely on
 * that carry-over to show that a later start, driver or mode replaces every value they check.
 */
#include "common/graphics/modes.h"

#include "common/graphics/drawing.h"
#include "common/graphics/fonts.h"
#include "common/host/snapshot.h"
#include "tests/common/graphics/graphics_fixture.h"

#include <cstring>

namespace {

using ModesTest = GraphicsTest;

// The rows pin down the choice from both sides of its limits. Board 3 with a colour display gets
// mode 14 and the 8-row font at 127 KB, but mode 16 and the 14-row font at 128 KB; with colour 0
// it gets mode 15. Board 1 gives mode 20 whatever the colour and memory are.
TEST_F(ModesTest, BoardCodesChooseDriverModeFontAndClass) {
    struct Case {
        int board, colour, memory_kb;
        int mode, cls, width, height, font_height, font_span;
        const GraphicsDriver* driver;
    };
    const Case cases[] = {
        {1, 0, 0, 20, 0, 720, 348, 8, 128, &hercules_driver},
        {1, 1, 256, 20, 0, 720, 348, 8, 128, &hercules_driver},
        {2, 1, 0, 6, 1, 640, 200, 8, 128, &cga_driver},
        {4, 0, 0, 6, 1, 640, 200, 8, 128, &cga_driver},
        {3, 0, 256, 15, 2, 640, 350, 14, 255, &planar_driver},
        {3, 1, 0, 14, 1, 640, 200, 8, 128, &planar_driver},     // nothing sets the memory: mode 14
        {3, 1, 127, 14, 1, 640, 200, 8, 128, &planar_driver},
        {3, 1, 128, 16, 2, 640, 350, 14, 255, &planar_driver},
        {5, 0, 0, 15, 2, 640, 350, 14, 255, &planar_driver},
        {5, 1, 0, 16, 2, 640, 350, 14, 255, &planar_driver},    // a VGA needs no memory size
        {5, 2, 0, 15, 2, 640, 350, 14, 255, &planar_driver},    // only 1 means a colour display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " colour " << c.colour << " memory " << c.memory_kb);
        // Without the reset a row could pass on the mode, driver or font of the row before; the
        // first two rows, for example, expect the same results.
        graphics_reset_for_tests();
        // No row expects class -1, so a start that fails to write the class is noticed.
        int cls = -1;
        start_graphics(c.board, c.colour, c.memory_kb, &cls, 0);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(graphics().display_class, c.cls);
        EXPECT_EQ(current_mode(), c.mode);
        EXPECT_EQ(graphics().driver, c.driver);
        EXPECT_EQ(video().surface.width, c.width);
        EXPECT_EQ(video().surface.height, c.height);
        const Font* f = font_in_slot(0);
        // ASSERT, because the next two lines read through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->height, c.font_height);
        EXPECT_EQ(f->span, c.font_span);
    }
}

// The first start gives a VGA the 14-row font, the second gives an EGA without a memory size the
// 8-row one, so height 8 proves the exchange. load_font refuses a slot in use, which is why slot 0
// has to be emptied first.
TEST_F(ModesTest, StartingAgainReplacesTheFirstFontAndOtherBoardsLeaveTheMode) {
    int cls = -1;
    start_graphics(5, 1, 0, &cls, 0);
    start_graphics(3, 1, 0, &cls, 0);            // slot 0 is freed before the new font
    EXPECT_EQ(font_in_slot(0)->height, 8);
    EXPECT_EQ(current_mode(), 14);
    for (int board : {0, 6, -1}) {
        SCOPED_TRACE(board);
        // 7 is none of the classes that a start hands out here, so finding it again shows that an
        // unknown board leaves the caller's variable alone.
        cls = 7;
        start_graphics(board, 1, 0, &cls, 0);
        EXPECT_EQ(cls, 7);
        EXPECT_EQ(current_mode(), 14);
        EXPECT_EQ(font_in_slot(0), nullptr);     // freeing slot 0 comes before the board
    }
}

// The last argument of start_graphics is the background. The three starts follow each other
// without a reset, so the zeros also show that the 1 written by the first start does not linger in
// the palette.
TEST_F(ModesTest, TheBackgroundReachesPaletteEntryZeroOnColourEgaAndVgaOnly) {
    int cls = 0;
    start_graphics(5, 1, 0, &cls, 1);
    EXPECT_EQ(video().palette[0], 1);
    start_graphics(5, 0, 0, &cls, 1);
    EXPECT_EQ(video().palette[0], 0);
    start_graphics(2, 1, 0, &cls, 1);
    EXPECT_EQ(video().palette[0], 0);
}

TEST_F(ModesTest, MetricsOfTheDisplayClasses) {
    struct Case {
        int cls;
        float u, v, w, h;
    };
    constexpr Case cases[] = {
        {0, 18.0f, 45.0f, 8.5f, 13.6f},
        {1, 10.0f, 25.0f, 8.0f, 8.0f},
        {2, 18.0f, 45.0f, 8.0f, 14.0f},
        {3, 24.0f, 60.0f, 8.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        float u = 0, v = 0, w = 0, h = 0;
        // The comparisons below are exact. A value such as 13.6 has no exact binary form, so the
        // function has to deliver the very float that the literal 13.6f rounds to.
        screen_metrics(c.cls, &u, &v, &w, &h);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    float u = 1, v = 2, w = 3, h = 4;
    screen_metrics(4, &u, &v, &w, &h);           // another class leaves them as they were
    screen_metrics(-1, &u, &v, &w, &h);
    // 1 + 2 + 3 + 4 is exact in a float, so one sum covers the four variables.
    EXPECT_EQ(u + v + w + h, 10.0f);
}

// Colour 0 would give black on black and is replaced by 7; the other colours of the table pass
// through unchanged. The result has to agree in three places: the display's palette, the library's
// shadow of it and the CGA colour select value.
TEST_F(ModesTest, ModeSixTakesItsForegroundFromTheColour) {
    struct Case {
        int colour, foreground;
    };
    constexpr Case cases[] = {{0, 7}, {7, 7}, {14, 14}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // Going through mode 16 makes each row a real change into mode 6, not a repeat of the mode
        // the row before had set.
        set_video_mode(16, 0, 0);
        EXPECT_EQ(set_video_mode(6, c.colour, 3), 0);
        EXPECT_EQ(graphics().current_mode, 6);   // recorded, as every mode set is
        EXPECT_EQ(video().palette[1], c.foreground);
        EXPECT_EQ(graphics().palette_shadow[1], c.foreground);
        EXPECT_EQ(video().cga_colour_select, c.foreground);
    }
}

// The select value is 16 times the palette number plus the background: colour 3 on background 2
// gives 3 * 16 + 2 = 50. Colours 0 to 3 are the palette numbers of mode 4, while 4 to 7 alternate
// between palettes 0 and 1 of mode 5, so colour 5 on background 1 gives 16 + 1 = 17. A negative
// colour counts as palette 0.
TEST_F(ModesTest, FourColourModesFollowTheirPaletteTable) {
    struct Case {
        int mode, colour, background;
        int mode_set, select, p1, p2, p3;
    };
    constexpr Case cases[] = {
        {4, 0, 1, 4, 1, 2, 4, 6},
        {4, 1, 1, 4, 17, 50, 20, 62},
        {4, 2, 0, 4, 32, 3, 5, 7},
        {4, 3, 2, 4, 50, 27, 61, 63},
        {4, 4, 0, 5, 0, 3, 4, 7},       // a colour above 3 means mode 5
        {5, 5, 1, 5, 17, 27, 20, 63},
        {4, 6, 0, 5, 0, 3, 4, 7},
        {5, 7, 0, 5, 16, 27, 20, 63},
        {5, 9, 1, 5, 1, 2, 4, 6},       // above 7: palette 0 of mode 5
        {4, -2, 0, 4, 0, 2, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " colour " << c.colour);
        // Returns 0 even where the colour turns a request for mode 4 into mode 5, so a caller has
        // to ask current_mode() which one it got.
        EXPECT_EQ(set_video_mode(c.mode, c.colour, c.background), 0);
        EXPECT_EQ(current_mode(), c.mode_set);
        EXPECT_EQ(video().mode, c.mode_set);
        EXPECT_EQ(video().surface.width, 320);
        EXPECT_EQ(video().cga_colour_select, c.select);
        EXPECT_EQ(video().palette[0], c.background);
        EXPECT_EQ(video().palette[1], c.p1);
        EXPECT_EQ(video().palette[2], c.p2);
        EXPECT_EQ(video().palette[3], c.p3);
    }
}

// Entries run from 0 to 15 and colours from 0 to 63. The refused pairs lie just outside these
// limits, and the two calls at the end sit exactly on them.
TEST_F(ModesTest, PaletteRefusesEntriesAndColoursOutOfRange) {
    set_video_mode(16, 0, 0);
    EXPECT_EQ(set_palette(3, 20), 0);
    EXPECT_EQ(video().palette[3], 20);
    EXPECT_EQ(graphics().palette_shadow[3], 20);
    // Whole palettes are kept, not single entries, so that a refused call which writes to a
    // neighbouring entry is caught too.
    const auto before = video().palette;
    const auto shadow = graphics().palette_shadow;
    struct Case {
        int entry, colour;
    };
    constexpr Case refused[] = {{16, 1}, {0, 64}, {-1, 0}, {0, -1}, {15, 255}};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.entry << ", " << c.colour);
        EXPECT_EQ(set_palette(c.entry, c.colour), -1);
    }
    EXPECT_EQ(video().palette, before);
    EXPECT_EQ(graphics().palette_shadow, shadow);
    EXPECT_EQ(set_palette(15, 63), 0);
    EXPECT_EQ(set_palette(0, 0), 0);
}

TEST_F(ModesTest, BorderOnlyInModeThirteen) {
    set_video_mode(13, 5, 1);                     // mode 13 puts the colour into the border
    EXPECT_EQ(video().border_colour, 5);
    EXPECT_EQ(video().palette[0], 1);
    EXPECT_EQ(set_border(9), 0);
    EXPECT_EQ(video().border_colour, 9);
    // One mode of each sort besides 13: two other planar modes, a CGA mode and a text mode. In
    // each of them set_border reports -1.
    for (int mode : {14, 16, 6, 3}) {
        SCOPED_TRACE(mode);
        set_video_mode(mode, 0, 0);
        EXPECT_EQ(set_border(2), -1);
    }
}

TEST_F(ModesTest, HerculesGraphicsAndBackToText) {
    // A cell that is not zero, so that the zeros read after the start come from the change to
    // graphics and not from a page that was empty before.
    std::memcpy(text_cell(video(), 0, 0, 0), "H\x1e", 2);
    int cls = -1;
    start_graphics(1, 0, 0, &cls, 0);
    EXPECT_EQ(video().hercules_switch, 3);        // switch 2: graphics and the second page
    EXPECT_TRUE(video().hercules_graphics);
    EXPECT_TRUE(shows_graphics(video()));
    EXPECT_EQ(video().mode, 6);                   // what the BIOS is told
    EXPECT_EQ(displayed_mode(video()), 20);
    EXPECT_EQ(current_mode(), 20);
    EXPECT_EQ(text_cell(video(), 0, 0, 0)[0], 0); // graphics memory covers the text page
    EXPECT_EQ(text_cell(video(), 0, 0, 0)[1], 0);

    // Request 0 takes the switch back to 0 before the text mode is set; the mode change then ends
    // the graphics display.
    install_hercules_driver(0);
    EXPECT_EQ(video().hercules_switch, 0);
    EXPECT_EQ(set_video_mode(7, 0, 0), 0);
    EXPECT_FALSE(video().hercules_graphics);
    EXPECT_FALSE(shows_graphics(video()));
    EXPECT_EQ(current_mode(), 7);
    EXPECT_EQ(video().mode, 7);
    // The first, middle and last rows at both edges stand for the page: mode 7 has to leave it as
    // blanks with attribute 7, not as the zeros of graphics memory.
    for (int row : {0, 12, 24}) {
        for (int col : {0, 79}) {
            SCOPED_TRACE(testing::Message() << row << ", " << col);
            EXPECT_EQ(text_cell(video(), 0, row, col)[0], ' ');
            EXPECT_EQ(text_cell(video(), 0, row, col)[1], 0x07);
        }
    }
}

TEST_F(ModesTest, HerculesConfigurationSwitch) {
    struct Case {
        int request, written;
    };
    // 0 and 1 are written as they are; the other requests tried, even a negative one, become 3.
    constexpr Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {-1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        install_hercules_driver(c.request);
        EXPECT_EQ(video().hercules_switch, c.written);
        EXPECT_EQ(graphics().video_segment, 0xB000);
        // 720 pixels at eight to a byte make 90 bytes a row; the 640 pixels of the CGA make 80.
        EXPECT_EQ(graphics().bytes_per_row, 90);
    }
    // No reset between the drivers: each one must overwrite the segment that the driver before it
    // left.
    install_cga_driver();
    EXPECT_EQ(graphics().video_segment, 0xB800);
    EXPECT_EQ(graphics().bytes_per_row, 80);
    install_planar_driver();
    EXPECT_EQ(graphics().video_segment, 0xA000);
    EXPECT_FALSE(graphics().pgc_paths);
}

TEST_F(ModesTest, LeavingHerculesGraphicsForAColourTextModeStaysInText) {
    int cls = 0;
    start_graphics(1, 0, 0, &cls, 0);
    // The colour would choose a four-colour palette, even mode 5, if the text path ran
    // on into the CGA palette programming; a text mode stays a text mode.
    EXPECT_EQ(set_video_mode(3, 5, 0), 0);
    // Mode 3 was asked for and the call succeeded, yet 7 is recorded: on the Hercules the colour
    // text mode becomes the monochrome one.
    EXPECT_EQ(current_mode(), 7);
    EXPECT_FALSE(shows_graphics(video()));
    EXPECT_EQ(video().palette, default_palette(7));
}

// Width and height 0 mean that the mode has no graphics surface. Bit 7 is handled in two ways: 144
// is 128 + 16 and is recorded as 16, whereas 131 is 128 + 3 and stays 131 in the record while the
// BIOS mode is 3, with a mode kind of its own.
TEST_F(ModesTest, EverySurfaceHasTheSizeOfItsMode) {
    struct Case {
        int mode, recorded, bios, width, height, kind;
    };
    constexpr Case cases[] = {
        {3, 3, 3, 0, 0, 4},       {7, 7, 7, 0, 0, 4},       {0, 0, 0, 0, 0, 4},
        {4, 4, 4, 320, 200, 4},   {6, 6, 6, 640, 200, 4},   {13, 13, 13, 320, 200, 4},
        {14, 14, 14, 640, 200, 4}, {15, 15, 15, 640, 350, 4}, {16, 16, 16, 640, 350, 4},
        {17, 17, 17, 640, 480, 4}, {18, 18, 18, 640, 480, 4}, {19, 19, 19, 320, 200, 4},
        {25, 25, 25, 640, 480, 4}, {40, 40, 40, 640, 480, 4}, {144, 16, 16, 640, 350, 4},
        {64, 64, 64, 0, 0, 4},    {80, 80, 80, 0, 0, 4},    {131, 131, 3, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        graphics_reset_for_tests();
        EXPECT_EQ(set_video_mode(c.mode, 0, 0), 0);
        // A recorded mode of 0 counts as no mode set, and current_mode() then answers with the
        // BIOS mode, so mode 0 is compared with that.
        EXPECT_EQ(current_mode(), c.recorded == 0 ? video().mode : c.recorded);
        EXPECT_EQ(video().mode, c.bios);
        EXPECT_EQ(video().surface.width, c.width);
        EXPECT_EQ(video().surface.height, c.height);
        EXPECT_EQ(graphics().mode_kind, c.kind);
    }
}

TEST_F(ModesTest, ModesWithBitSevenKeepVideoMemory) {
    install_planar_driver();
    set_video_mode(16, 0, 0);
    put_pixel(5, 5, 9);
    set_video_mode(144, 0, 0);                    // 16 again, memory kept
    EXPECT_EQ(current_mode(), 16);
    EXPECT_EQ(pixel(5, 5), 9);
    // The same mode without bit 7 clears the pixel, which shows that it was the bit that kept it
    // above.
    set_video_mode(16, 0, 0);
    EXPECT_EQ(pixel(5, 5), 0);
}

TEST_F(ModesTest, ModesWithoutAnInstalledDriverAreRefused) {
    set_video_mode(16, 0, 0);
    // The values lie around and between the modes that work, and 300 does not fit a byte: cut to
    // eight bits it would be 44, another request. A refusal must come before any change, so mode
    // 16 and its surface remain.
    for (int mode : {30, 31, 32, -1, 8, 21, 300}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(set_video_mode(mode, 0, 0), -1);
        EXPECT_EQ(current_mode(), 16);
        EXPECT_EQ(video().surface.width, 640);
    }
}

TEST_F(ModesTest, CurrentModeIsTheBiosModeUntilOneIsSet) {
    EXPECT_EQ(graphics().current_mode, 0);
    EXPECT_EQ(current_mode(), 3);
    // This goes past set_video_mode, so the library's own record stays 0 and current_mode() has to
    // follow the BIOS.
    bios_set_mode(7);
    EXPECT_EQ(current_mode(), 7);
    EXPECT_EQ(vega_present(), 1);                 // this host has no VEGA BIOS
}

TEST_F(ModesTest, ModeChangesAreLoggedAsTheDisplayShowsThem) {
    ScratchDir dir;
    // The log is written to this directory, so the display is started before the first mode
    // change.
    start_headless("", dir.path);
    graphics_reset_for_tests();
    int cls = 0;
    start_graphics(1, 0, 0, &cls, 0);
    set_video_mode(7, 0, 0);
    start_graphics(5, 1, 0, &cls, 0);
    set_video_mode(3, 0, 0);
    // The whole file is compared, so an extra line fails as well. The Hercules start is logged as
    // 20, the mode displayed, not as the 6 that the BIOS is told.
    EXPECT_EQ(read_file(dir.file("events.log")), "mode 20\nmode 7\nmode 16\nmode 3\n");
}

}  // namespace
