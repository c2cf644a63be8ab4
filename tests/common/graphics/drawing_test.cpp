/*
 * Draws lines, dashed lines, rectangles and saved boxes on a headless pixel surface and reads the
 * pixels back. The fixture starts each test in mode 16 with the planar driver, and tests of other
 * adapters reset the graphics state and enter another mode. Expected shapes are sets of the
 * coordinates whose pixel is not 0, so the order of drawing does not count and a pixel drawn as 0
 * looks the same as one never drawn.
 */
#include "common/graphics/drawing.h"

#include "tests/common/graphics/graphics_fixture.h"

#include <vector>

namespace {

using Points = std::set<std::pair<int, int>>;

struct DrawingTest : GraphicsTest {
    void SetUp() override {
        // The base set-up resets the graphics state, which also drops the driver, so it has to
        // come before enter().
        GraphicsTest::SetUp();
        enter(16, planar_driver);
    }
};

TEST_F(DrawingTest, LinesStepAsTheLibraryAlwaysHas) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        Points expected;
    };
    // The steep rising case is given from (2, 0), yet its pixels are those of a walk from the left
    // end (0, 4); a walk from (2, 0) would light (2, 1) and (1, 3) in place of (0, 3) and (1, 1).
    // With dx = 5 and dy = 1, e is 1, 2 and 3 after the first three points, so it passes dx / 2
    // after the third and y steps between x = 2 and x = 3.
    const Case cases[] = {
        {"one point", 10, 10, 10, 10, {{10, 10}}},
        // e exceeds dx / 2 = 2 after the second and the fourth point
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"shallow, ends swapped", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"shallow, rising", 0, 4, 4, 2, {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}},
        {"steep", 0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"steep, rising", 2, 0, 0, 4, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {2, 0}}},
        {"diagonal", 3, 3, 0, 6, {{0, 6}, {1, 5}, {2, 4}, {3, 3}}},
        {"horizontal", 5, 1, 2, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {"vertical", 1, 9, 1, 7, {{1, 7}, {1, 8}, {1, 9}}},
        {"shallow, odd dx", 0, 0, 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the mode empties the surface; without it lit() would still hold the line of the
        // previous case.
        set_video_mode(16, 0, 0);
        draw_line(c.x0, c.y0, c.x1, c.y1, 15);
        EXPECT_EQ(lit(), c.expected);
    }
}

TEST_F(DrawingTest, DashedLinesAreThreeOnOneOff) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1, steps;
        Points expected;
    };
    // Counted from 0 at the given start, points 4 and 8 are left out, so the first dash has four
    // pixels and the next has three. The count begins at the first argument pair, so swapping the
    // ends can move the gap. The result is the number of steps, one less than the number of
    // points: 8 for nine pixels, 0 for a single one.
    const Case cases[] = {
        {"nine pixels", 0, 0, 8, 0, 8, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}}},
        {"drawn from its first point", 8, 0, 0, 0, 8, {{8, 0}, {7, 0}, {6, 0}, {5, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {"zero length", 4, 4, 4, 4, 0, {{4, 4}}},
        {"vertical", 2, 0, 2, 5, 5, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 5}}},
        {"sloped", 0, 0, 4, 2, 4, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_video_mode(16, 0, 0);
        EXPECT_EQ(dashed_line(c.x0, c.y0, c.x1, c.y1, 9), c.steps);
        EXPECT_EQ(lit(), c.expected);
    }
}

TEST_F(DrawingTest, FilledRectanglesIncludeBothCorners) {
    // A width of 4 and a height of 3 reach from x = 10 to 14 and from y = 17 to 20, which makes
    // five columns and four rows.
    EXPECT_EQ(fill_size(10, 20, 4, 3, 2), 0);     // (x, y) is the bottom-left corner
    EXPECT_EQ(lit_count(), 5u * 4u);
    EXPECT_EQ(pixel(10, 17), 2);
    EXPECT_EQ(pixel(14, 20), 2);
    EXPECT_EQ(pixel(15, 20), 0);
    EXPECT_EQ(pixel(10, 16), 0);

    set_video_mode(16, 0, 0);
    fill_box(7, 5, 3, 6, 1);                       // x the wrong way round: still the box
    EXPECT_EQ(lit_count(), 5u * 2u);
    set_video_mode(16, 0, 0);
    fill_box(3, 6, 7, 5, 1);                       // y the wrong way round: nothing
    EXPECT_EQ(lit_count(), 0u);
    // Both corners count, so a size of 0 by 0 still fills one pixel.
    fill_size(0, 0, 0, 0, 3);
    EXPECT_EQ(lit(), (Points{{0, 0}}));
}

TEST_F(DrawingTest, TheFourColourModesFillTheSameRectangle) {
    graphics_reset_for_tests();
    enter(4, cga_driver);
    fill_box(300, 190, 330, 210, 2);               // runs off the surface at the corner
    fill_box(-5, -5, 2, 1, 3);
    const Points fast = lit();
    EXPECT_EQ(pixel(300, 190), 2);
    EXPECT_EQ(pixel(0, 0), 3);
    // On 320 x 200 the first box keeps x 300 to 319 and y 190 to 199, and the second keeps x 0 to
    // 2 and y 0 to 1.
    EXPECT_EQ(fast.size(), 20u * 10u + 3u * 2u);
    graphics_reset_for_tests();
    enter(13, planar_driver);                      // the same size, drawn row by row
    fill_box(300, 190, 330, 210, 2);
    fill_box(-5, -5, 2, 1, 3);
    EXPECT_EQ(lit(), fast);
}

TEST_F(DrawingTest, EachAdapterTurnsColoursIntoItsPixelValues) {
    struct Case {
        const char* name;
        const GraphicsDriver* driver;
        int mode, colour, value;
    };
    // Mode 4 keeps the colour modulo 4, so 6 becomes 2, and the planar driver keeps four bits, so
    // 23 becomes 7. Mode 6 asks whether the whole number is 0: 256 has a low byte of 0 and still
    // gives 1.
    const Case cases[] = {
        {"Hercules 14 dark", &hercules_driver, 20, 14, 0},
        {"Hercules 7 light", &hercules_driver, 20, 7, 1},
        {"Hercules 1", &hercules_driver, 20, 1, 1},
        {"CGA mode 6, 0", &cga_driver, 6, 0, 0},
        {"CGA mode 6, 2", &cga_driver, 6, 2, 1},
        {"CGA mode 6, 256", &cga_driver, 6, 256, 1},
        {"CGA mode 4, 6", &cga_driver, 4, 6, 2},
        {"CGA mode 5, 3", &cga_driver, 5, 3, 3},
        {"planar 15", &planar_driver, 16, 15, 15},
        {"planar 23", &planar_driver, 14, 23, 7},
        {"planar mode 15, 7", &planar_driver, 15, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_reset_for_tests();
        enter(c.mode, *c.driver);
        put_pixel(3, 4, c.colour);
        EXPECT_EQ(pixel(3, 4), c.value);
        // The line has to go through the same conversion as the single pixel.
        draw_line(0, 0, 2, 0, c.colour);
        EXPECT_EQ(pixel(2, 0), c.value);
    }
}

TEST_F(DrawingTest, PixelsOutsideTheSurfaceAreIgnored) {
    put_pixel(-1, 0, 15);
    put_pixel(640, 0, 15);
    put_pixel(0, 350, 15);
    draw_line(-100, -100, -10, 2000, 15);
    dashed_line(700, 0, 900, 10, 15);
    EXPECT_EQ(lit_count(), 0u);
    fill_box(-32768, -32768, 32767, 32767, 4);      // the whole 16-bit plane: the surface
    EXPECT_EQ(lit_count(), 640u * 350u);
    set_video_mode(16, 0, 0);
    put_pixel(65536 + 5, 3, 1);                     // coordinates are 16-bit, as on the PC
    EXPECT_EQ(lit(), (Points{{5, 3}}));
}

TEST_F(DrawingTest, NothingIsDrawnBeforeADriverIsInstalled) {
    graphics_reset_for_tests();
    set_video_mode(16, 0, 0);
    put_pixel(1, 1, 15);
    draw_line(0, 0, 100, 100, 15);
    fill_box(0, 0, 10, 10, 15);
    // The step count comes from the coordinates alone, so it is the same when nothing can be
    // drawn.
    EXPECT_EQ(dashed_line(0, 0, 8, 0, 15), 8);
    EXPECT_EQ(lit_count(), 0u);
}

TEST_F(DrawingTest, SaveSizesFollowTheFormula) {
    struct Case {
        int mode, x0, y0, x1, y1;
        int32_t bytes;
    };
    // The 7 added to the bits of a row is in each numerator: 10 pixels give 17, and 5 pixels of
    // two bits give 17 too. The fraction is dropped only at the end, after the four planes are
    // multiplied in: mode 14 gives 4 x 5.875 = 23.5 and so 23, where dropping it per plane would
    // give 20. Modes without a save format give -1.
    constexpr Case cases[] = {
        {16, 0, 0, 9, 1, 33},      // 4 x (2 x 17 / 8 + 4)
        {14, 0, 0, 7, 0, 23},      // 4 x (15 / 8 + 4) = 23.5
        {6, 0, 0, 2, 0, 5},        // 10 / 8 + 4 = 5.25
        {20, 0, 0, 719, 347, 31628},  // 348 x 727 / 8 + 4 = 31628.5
        {4, 0, 0, 4, 2, 10},       // 3 x 17 / 8 + 4 = 10.375
        {5, 10, 10, 10, 10, 5},
        {25, 0, 0, 9, 9, 112},     // 10 x 87 / 8 + 4 = 112.75
        {7, 0, 0, 9, 9, -1},
        {18, 0, 0, 9, 9, -1},
        {16, 5, 5, 4, 4, 16},      // corners reversed: the header only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " (" << c.x0 << ", " << c.y0 << ")-(" << c.x1 << ", "
                                        << c.y1 << ")");
        EXPECT_EQ(save_size(c.mode, c.x0, c.y0, c.x1, c.y1), c.bytes);
    }
}

// Every mode with a save format: a window is drawn over a saved rectangle and the
// rectangle put back, pixel for pixel, inside a buffer of exactly save_size bytes (the
// sanitizer build catches a byte written or read past it).
TEST_F(DrawingTest, SavedRectanglesComeBackAsTheyWere) {
    struct Case {
        int mode;
        const GraphicsDriver* driver;
        int colours;
    };
    const Case cases[] = {
        {4, &cga_driver, 4},       {5, &cga_driver, 4},      {6, &cga_driver, 2},
        {13, &planar_driver, 16},  {14, &planar_driver, 16}, {15, &planar_driver, 16},
        {16, &planar_driver, 16},  {20, &hercules_driver, 2}, {25, &planar_driver, 16},
    };
    struct Rect {
        int x0, y0, x1, y1;
    };
    // The boxes start and end inside a byte, hold a single pixel, cross from one byte to the next,
    // and run off the corner of a 320 x 200 surface.
    constexpr Rect rects[] = {{3, 2, 13, 9}, {0, 0, 0, 0}, {7, 1, 8, 30}, {290, 150, 330, 210}};
    for (const Case& c : cases) {
        for (const Rect& r : rects) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << r.x0 << ", " << r.y0);
            graphics_reset_for_tests();
            enter(c.mode, *c.driver);
            PixelSurface& s = video().surface;
            // The pattern is written straight into the surface, so the test does not lean on the
            // drawing calls. Neighbours in a row differ: with 16 colours the step of 7 runs
            // through all of them, and with 2 it gives a checkerboard.
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    s.pixels[static_cast<size_t>(y * s.width + x)] =
                        c.driver->pixel_value((x * 7 + y * 3) % c.colours, c.mode);
            const std::vector<uint8_t> before = s.pixels;
            const int32_t size = save_size(c.mode, r.x0, r.y0, r.x1, r.y1);
            ASSERT_GT(size, 0);
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            save_box(r.x0, r.y0, r.x1, r.y1, buffer.data());
            // Spoils the box first; otherwise a restore that did nothing would pass.
            fill_box(r.x0, r.y0, r.x1, r.y1, 1);
            restore_box(r.x0, r.y0, buffer.data(), 1);
            // The whole surface is compared, so a pixel changed outside the box fails as well.
            EXPECT_EQ(s.pixels, before);
        }
    }
}

TEST_F(DrawingTest, ARestoredRectangleMayMoveButNotChangeMode) {
    fill_box(0, 0, 2, 1, 5);
    put_pixel(2, 1, 12);
    std::vector<uint8_t> buffer(static_cast<size_t>(save_size(16, 0, 0, 2, 1)));
    save_box(0, 0, 2, 1, buffer.data());
    // The saved pixel (2, 1) with colour 12 moves by (100, 50) to (102, 51), and the pixels just
    // past the 3 x 2 box stay 0.
    restore_box(100, 50, buffer.data(), 1);
    EXPECT_EQ(pixel(100, 50), 5);
    EXPECT_EQ(pixel(102, 51), 12);
    EXPECT_EQ(pixel(103, 51), 0);
    EXPECT_EQ(pixel(100, 52), 0);
    restore_box(638, 349, buffer.data(), 1);       // partly off the surface
    // Only the first two pixels of the top row fit on the surface here, and this is the second of
    // them.
    EXPECT_EQ(pixel(639, 349), 5);

    graphics_reset_for_tests();
    enter(6, cga_driver);                          // another format: nothing is put back
    restore_box(0, 0, buffer.data(), 1);
    EXPECT_EQ(lit_count(), 0u);
    // The marker bytes show whether save_box wrote anything; save_size gives -1 for this mode, so
    // there is no size to allocate.
    std::vector<uint8_t> none(4, 0xAA);
    enter(18, planar_driver);                      // no format: nothing saved
    save_box(0, 0, 1, 1, none.data());
    EXPECT_EQ(none, std::vector<uint8_t>(4, 0xAA));
}

}  // namespace
