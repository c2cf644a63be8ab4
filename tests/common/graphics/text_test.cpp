/*
 * Loads fonts into slots, draws strings with them and compares the complete set of lit pixels and
 * the final pen position with values worked out from the font bytes. The fixture enters mode 16
 * with the planar driver before each test, and tests that draw several pictures set the mode again
 * to start from an empty surface. A font has to be loaded before its slot can draw, and a slot
 * must be freed before it takes another font. Refused calls are told apart by their negative
 * results and must leave pen, pixels and slot as they were.
 */
#include "common/graphics/text.h"

#include "common/graphics/drawing.h"
#include "common/host/font_tables.h"
#include "common/graphics/fonts.h"
#include "tests/common/graphics/graphics_fixture.h"

#include <string>
#include <vector>

namespace {

using Points = std::set<std::pair<int, int>>;

// The pixels a glyph of a built-in table paints with its top row at (left, top).
Points glyph_points(const uint8_t* table, int height, int ch, int left, int top) {
    // Glyphs lie one after another, one byte a row, with the highest bit on the left. 'A' is 65,
    // so in the 14-row table its rows start at byte 65 * 14 = 910.
    Points out;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < 8; ++c)
            if (table[ch * height + r] & (0x80 >> c)) out.insert({left + c, top + r});
    return out;
}

Points shifted(const Points& points, int dx, int dy) {
    // The elements of a set cannot be changed in place, so the moved points go into a new one.
    Points out;
    for (const auto& [x, y] : points) out.insert({x + dx, y + dy});
    return out;
}

// Font files are written to a scratch directory of the test's own, so tests may reuse file names.
struct TextTest : GraphicsTest {
    ScratchDir dir;
    void SetUp() override {
        GraphicsTest::SetUp();
        enter(16, planar_driver);
    }
    // Returns the path so that it can stand inside a load_font call: the temporary string lives
    // until the whole call is done, and its c_str() stays valid for that long.
    std::string font_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        write_file(dir.file(name), bytes);
        return dir.file(name);
    }
    // The coordinate that is not wanted is passed as null, so pen_position has to accept null for
    // either one.
    static int pen_x() {
        int x = 0;
        pen_position(&x, nullptr);
        return x;
    }
    static int pen_y() {
        int y = 0;
        pen_position(nullptr, &y);
        return y;
    }
};

TEST_F(TextTest, TwoLettersOfTheFourteenRowFont) {
    ASSERT_EQ(load_font(0, "EGA8X14"), 0);
    EXPECT_EQ(draw_text(0, "AB", 15, 100, 50), 0);
    // The pen's y is the baseline, 12 rows below the glyph's top in this font: 50 - 12 = 38. The
    // 14 rows therefore end at 51, below the pen, and two glyphs of 8 pixels take the pen from 100
    // to 116.
    Points expected = glyph_points(cp437_8x14, 14, 'A', 100, 38);
    expected.merge(glyph_points(cp437_8x14, 14, 'B', 108, 38));
    EXPECT_EQ(lit(), expected);
    for (const auto& [x, y] : lit()) {
        EXPECT_GE(y, 38);
        EXPECT_LE(y, 51);
    }
    EXPECT_EQ(pen_x(), 116);
    EXPECT_EQ(pen_y(), 50);
}

TEST_F(TextTest, TextIsTransparentAndASpaceOnlyMovesThePen) {
    ASSERT_EQ(load_font(0, "VGA8X16"), 0);
    fill_box(0, 0, 100, 40, 1);                    // a chart under the text
    draw_text(0, " A ", 14, 10, 20);
    EXPECT_EQ(pen_x(), 34);
    for (int y = 0; y <= 40; ++y) {
        for (int x = 0; x <= 100; ++x) {
            // The leading space moves the 'A' to 10 + 8 = 18, and its top is 20 - 14 = 6. The
            // range tests must come before the table lookup: they keep the row within 0 to 15 and
            // the shift within 0 to 7.
            const bool in_a = x >= 18 && x < 26 && y >= 6 && y < 22 && (cp437_8x16['A' * 16 + y - 6] & (0x80 >> (x - 18)));
            // ASSERT ends the test at the first wrong pixel instead of reporting up to 4141 of
            // them.
            ASSERT_EQ(pixel(x, y), in_a ? 14 : 1) << x << ", " << y;
        }
    }
}

TEST_F(TextTest, CharactersOutsideTheFontDrawNothingAndStayPut) {
    ASSERT_EQ(load_font(0, "IBMROM"), 0);
    // Where char is signed this is a negative value, so the drawing code has to treat it as the
    // unsigned code 200.
    const std::string high(1, static_cast<char>(200));
    draw_text(0, high.c_str(), 15, 10, 10);
    EXPECT_EQ(lit_count(), 0u);
    EXPECT_EQ(pen_x(), 10);
    const std::string edge(1, static_cast<char>(128));   // 0 to 128 are drawable
    draw_text(0, edge.c_str(), 15, 10, 10);
    // The top row is 4 because the 8-row font has its baseline at row 6. The pen was still at 10,
    // as the refused character had not moved it.
    EXPECT_EQ(lit(), glyph_points(cp437_8x8, 8, 128, 10, 4));
    EXPECT_EQ(pen_x(), 18);
    ASSERT_EQ(load_font(1, "ega8x8"), 0);          // the video BIOS font has all of them
    draw_text(1, high.c_str(), 15, 30, 10);
    EXPECT_EQ(pen_x(), 38);
}

// Each kind of refusal has its own result: -1 for the direction, -2 for the rotation, -3 for a
// slot number outside 0 to 7 and -4 for an empty slot. Odd rotations are refused as well as those
// above 7.
TEST_F(TextTest, DrawStringRefusals) {
    ASSERT_EQ(load_font(2, "EGA8X14"), 0);
    struct Case {
        int slot, direction, rotation, result;
    };
    constexpr Case cases[] = {
        {2, 8, 0, -1}, {2, -1, 0, -1}, {2, 0, 1, -2}, {2, 0, 8, -2}, {8, 0, 0, -3},
        {-1, 0, 0, -3}, {3, 0, 0, -4}, {9, 9, 9, -1},  // the direction is checked first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.direction << " " << c.rotation);
        move_pen(5, 20);
        EXPECT_EQ(draw_string(c.slot, "A", c.direction, 7, c.rotation), c.result);
        EXPECT_EQ(pen_x(), 5);
    }
    // Checked once after the loop: nothing clears the surface between the rows, so a pixel drawn
    // by any of them would still be there.
    EXPECT_EQ(lit_count(), 0u);
}

TEST_F(TextTest, SlotsLoadFreeAndRefuse) {
    EXPECT_EQ(load_font(-1, "IBMROM"), -1);
    EXPECT_EQ(load_font(8, "IBMROM"), -1);
    EXPECT_EQ(load_font(7, "Vga8x16"), 0);          // built-in names in any case
    // The slot is in use now, so the next load gets -2 and the 16-row font must survive it.
    EXPECT_EQ(load_font(7, "EGA8X8"), -2);
    EXPECT_EQ(font_in_slot(7)->height, 16);
    EXPECT_EQ(free_font(7), 0);
    EXPECT_EQ(free_font(7), -2);
    EXPECT_EQ(free_font(8), -1);
    EXPECT_EQ(free_font(-1), -1);
    EXPECT_EQ(load_font(7, "EGA8X8"), 0);           // freed, then replaced
    EXPECT_EQ(font_in_slot(7)->height, 8);
    EXPECT_EQ(font_in_slot(7)->baseline, 6);

    EXPECT_EQ(load_font(1, dir.file("NONE.GEN").c_str()), -3);
    // Both files exist but are refused with -4, not with the -5 of a damaged font: the extension
    // is judged before the contents matter.
    EXPECT_EQ(load_font(1, font_file("SANS.TTF", {1, 2, 3}).c_str()), -4);
    EXPECT_EQ(load_font(1, font_file("NOEXT", {1, 2, 3}).c_str()), -4);
    EXPECT_EQ(font_in_slot(1), nullptr);
}

// Such a file has no header: it is 256 glyphs of one byte a row, so the height is the size divided
// by 256, here 2560 / 256 = 10. The baseline lies two rows less than the height from the top, 8
// here, as 12 does for the 14-row font.
TEST_F(TextTest, CharacterGeneratorFiles) {
    std::vector<uint8_t> image(256 * 10, 0);
    // A diagonal that starts again at column 0 after eight rows, so every row has exactly one
    // pixel and two glyphs light 20.
    for (int r = 0; r < 10; ++r) image['Z' * 10 + r] = static_cast<uint8_t>(0x80 >> (r % 8));
    ASSERT_EQ(load_font(3, font_file("diag.gen", image).c_str()), 0);
    const Font* f = font_in_slot(3);
    EXPECT_EQ(f->height, 10);
    EXPECT_EQ(f->baseline, 8);
    draw_text(3, "ZZ", 6, 0, 20);
    EXPECT_EQ(lit_count(), 20u);
    EXPECT_EQ(pixel(0, 12), 6);                     // row 0 at y - baseline
    EXPECT_EQ(pixel(9, 21), 6);                     // second glyph, row 9: bit 1
    EXPECT_EQ(pen_x(), 16);

    struct Bad {
        const char* name;
        size_t bytes;
    };
    // One byte less than a single row for each glyph, a size that is no multiple of 256, 33 rows,
    // and nothing at all. A failed load leaves slot 4 empty, so no free_font is needed between
    // them.
    constexpr Bad bad[] = {{"short.gen", 255}, {"odd.gen", 256 * 3 + 1}, {"tall.gen", 256 * 33}, {"empty.gen", 0}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(load_font(4, font_file(b.name, std::vector<uint8_t>(b.bytes, 0xFF)).c_str()), -5);
        EXPECT_EQ(font_in_slot(4), nullptr);
    }
}

TEST_F(TextTest, FontRecordFiles) {
    // A proportional font of two characters, 'i' (3 wide) and 'j' (6 wide), two
    // pixels apart, 2 rows high, baseline at row 1.
    const std::vector<uint8_t> record = hex_bytes(
        "01 01 69 01 00 02 0100 0200 04 02 03"   // baseline span first proportional width height ...
        "03 06"                                  // widths
        "e0 a0  fc 84");                         // glyphs
    const std::string path = font_file("TWO.FYI", record);
    ASSERT_EQ(load_font(5, path.c_str()), 0);
    draw_text(5, "ij i", 1, 10, 10);
    Points expected = {{10, 9}, {11, 9}, {12, 9}, {10, 10}, {12, 10}};                // i
    for (int c = 0; c < 6; ++c) expected.insert({15 + c, 9});                          // j
    expected.insert({15, 10});
    expected.insert({20, 10});
    // The second 'i' starts 17 further right: 5 for the first 'i' with its gap, 8 for 'j' with its
    // gap and 4 for the space, which the font has no glyph for.
    for (const auto& p : Points{{10, 9}, {11, 9}, {12, 9}, {10, 10}, {12, 10}}) expected.insert({p.first + 17, p.second});
    EXPECT_EQ(lit(), expected);
    EXPECT_EQ(pen_x(), 10 + 5 + 8 + 4 + 5);

    for (const char* ext : {"A.FY", "A.SET", "A.ESI"}) {
        SCOPED_TRACE(ext);
        free_font(5);
        EXPECT_EQ(load_font(5, font_file(ext, record).c_str()), 0);
    }
    struct Bad {
        const char* why;
        std::string hex;
    };
    // Each record breaks one rule. A width of 9 does not fit a row of one byte, and 2 rows of 2
    // bytes need 4 bytes where the glyph has 2.
    const Bad bad[] = {
        {"truncated glyphs", "01 01 69 01 00 02 0100 0200 04 02 03 03 06 e0 a0 fc"},
        {"truncated widths", "01 01 69 01 00 02 0100 0200 04 02 03 03"},
        {"truncated header", "01 01 69 01 00 02 0100 02"},
        {"width beyond the row", "01 01 69 01 00 02 0100 0200 04 02 03 03 09 e0 a0 fc 84"},
        {"rows larger than the glyph", "01 01 69 00 08 02 0200 0200 04 02 03 e0 a0 fc 84"},
        {"no rows", "01 00 69 00 08 00 0100 0100 04 02 03 00"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.why);
        // A slot still in use would answer -2 and hide the result under test. After a failed load
        // the slot is already empty, and the refusal of free_font does no harm.
        free_font(5);
        EXPECT_EQ(load_font(5, font_file("BAD.SET", hex_bytes(b.hex)).c_str()), -5);
        EXPECT_EQ(font_in_slot(5), nullptr);
    }
}

TEST_F(TextTest, BackwardDirectionsEndTheStringAtThePen) {
    ASSERT_EQ(load_font(0, "EGA8X14"), 0);
    draw_text(0, "AB", 15, 100, 50);
    const Points forward = lit();
    // Setting the mode again clears the surface, so that lit() sees the next string alone.
    set_video_mode(16, 0, 0);
    move_pen(116, 50);
    EXPECT_EQ(draw_string(0, "AB", 1, 15, 0), 0);
    EXPECT_EQ(lit(), shifted(forward, 0, -1));      // drawn pixel by pixel, a row higher
    EXPECT_EQ(pen_x(), 100);

    set_video_mode(16, 0, 0);
    EXPECT_EQ(draw_text_down(0, "AB", 15, 100, 50), 0);
    // One row higher than forward text: 50 - 12 - 1 = 37. 'B' follows 14 rows below at 51, and the
    // pen ends 2 * 14 = 28 lower, at 78.
    Points down = glyph_points(cp437_8x14, 14, 'A', 100, 37);
    down.merge(glyph_points(cp437_8x14, 14, 'B', 100, 51));
    EXPECT_EQ(lit(), down);
    EXPECT_EQ(pen_x(), 100);
    EXPECT_EQ(pen_y(), 78);
    set_video_mode(16, 0, 0);
    move_pen(100, 78);
    draw_string(0, "AB", 3, 15, 0);                 // upward: the same column, ending at the pen
    EXPECT_EQ(lit(), down);
    EXPECT_EQ(pen_y(), 50);

    struct Case {
        int direction, dx, dy;
    };
    // The diagonal directions move by the width and the height together: two glyphs of 8 x 14 give
    // 16 and 28. Negative dy is up, since y grows downward.
    constexpr Case moves[] = {{4, 16, -28}, {5, -16, 28}, {6, 16, 28}, {7, -16, -28}};
    for (const Case& c : moves) {
        SCOPED_TRACE(c.direction);
        move_pen(300, 200);
        draw_string(0, "AB", c.direction, 15, 0);
        EXPECT_EQ(pen_x(), 300 + c.dx);
        EXPECT_EQ(pen_y(), 200 + c.dy);
    }
}

TEST_F(TextTest, RotationsTurnTheGlyph) {
    // A 4 x 3 glyph: one pixel at column 1 of row 0.
    std::vector<uint8_t> record = hex_bytes("02 00 41 00 04 03 0100 0300 04 00 03");
    // One byte for each of the three rows; 40 hex is the second bit from the left, column 1.
    for (uint8_t b : hex_bytes("40 00 00")) record.push_back(b);
    ASSERT_EQ(load_font(6, font_file("DOT.ESI", record).c_str()), 0);
    struct Case {
        int rotation, x, y, pen_x, pen_y;
    };
    // Turned glyphs have their box's top-left corner at (50, 50 - 2 - 1), one row above
    // the upright glyph's; the pen moves across the box.
    constexpr Case cases[] = {
        {0, 51, 48, 54, 50},
        {2, 50, 49, 53, 50},    // anticlockwise: the top row becomes the left column
        {4, 52, 49, 54, 50},
        {6, 52, 48, 53, 50},
    };
    // With rotation 2 the pixel at column 1, row 0 goes to column 0, row 4 - 1 - 1 = 2 of a box 3
    // wide, which is (50, 47 + 2). The quarter turns make the box 3 wide, so there the pen moves
    // by 3 and not by 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        set_video_mode(16, 0, 0);
        move_pen(50, 50);
        EXPECT_EQ(draw_string(6, "A", 0, 3, c.rotation), 0);
        EXPECT_EQ(lit(), (Points{{c.x, c.y}}));
        EXPECT_EQ(pen_x(), c.pen_x);
        EXPECT_EQ(pen_y(), c.pen_y);
    }
}

// Glyphs are drawn straight into the surface a row byte at a time; where a glyph runs
// off the surface only its pixels on it are set, whichever edge it crosses, for the
// eight-pixel glyphs and for a wide glyph of two row bytes.
TEST_F(TextTest, GlyphsAreClippedAtEveryEdgeOfTheSurface) {
    ASSERT_EQ(load_font(0, "EGA8X14"), 0);
    // One 12 x 2 glyph 'W' of two row bytes: its row 0 all set, row 1 its two ends.
    const std::vector<uint8_t> record = hex_bytes("01 00 57 00 0c 02 0200 0400 04 00 02  ff f0 80 10");
    ASSERT_EQ(load_font(1, font_file("WIDE.FY", record).c_str()), 0);
    // In row 1 the byte 10 hex is column 3 of the second row byte, so the right end is at 8 + 3 =
    // 11.
    const Points wide = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0},
                         {10, 0}, {11, 0}, {0, 1}, {11, 1}};
    struct Case {
        const char* what;
        int slot, x, y;
    };
    constexpr Case cases[] = {
        {"off the left edge", 0, -3, 100},       {"off the right edge", 0, 636, 100},
        {"off the top", 0, 200, 5},              {"off the bottom", 0, 200, 355},
        {"off a corner", 0, -6, 2},              {"wholly outside", 0, 700, 100},
        {"wide, off the right edge", 1, 633, 100}, {"wide, off the left edge", 1, -9, 100},
        {"wide, inside", 1, 300, 100},
    };
    // The wide glyph is cut at different places in its bytes: at x 633 the edge falls inside the
    // first byte and the second lies wholly outside, while at x -9 only columns 9 to 11 remain,
    // all from the second byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_video_mode(16, 0, 0);
        draw_text(c.slot, c.slot == 0 ? "A" : "W", 15, c.x, c.y);
        // The baselines of the two fonts, 12 and 1, turn the pen's y into the top row.
        const Points drawn = c.slot == 0 ? glyph_points(cp437_8x14, 14, 'A', c.x, c.y - 12) : shifted(wide, c.x, c.y - 1);
        Points expected;
        for (const auto& [x, y] : drawn)
            if (x >= 0 && x < 640 && y >= 0 && y < 350) expected.insert({x, y});
        EXPECT_EQ(lit(), expected);
    }
}

// The baseline is at row 6, so text at y 20 normally has its top at 14; in modes 17, 19 and 25 it
// is at 13.
TEST_F(TextTest, SomeModesDrawGlyphsOneRowHigher) {
    ASSERT_EQ(load_font(0, "EGA8X8"), 0);
    struct Case {
        int mode, top;
    };
    constexpr Case cases[] = {{16, 14}, {18, 14}, {40, 14}, {17, 13}, {19, 13}, {25, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        set_video_mode(c.mode, 0, 0);
        draw_text(0, "A", 1, 0, 20);
        EXPECT_EQ(lit(), glyph_points(cp437_8x8, 8, 'A', 0, c.top));
    }
}

}  // namespace
