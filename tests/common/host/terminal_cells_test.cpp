/*
 * Checks how a PC text cell, an attribute byte and a character code, becomes something a terminal
 * can show. The attribute tests run cell_style at each colour depth, first on picked cases and
 * then, for the two depths with colour, on the 256 attribute values, feeding the pair number back
 * through pair_colours. Another test gives choose_colour_depth invented terminal abilities, and
 * the last measures the glyphs with wcwidth. Only the glyph test touches process-wide state, the
 * locale, which it puts back.
 */
#include "common/host/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace {

// One attribute byte at one depth and the style wanted for it. Bit 7 of the byte is blink, bits 4
// to 6 the background, the low four bits the foreground.
struct StyleCase {
    const char* what;
    uint8_t attribute;
    ColourDepth depth;
    // Background times the count of foregrounds, plus foreground, in PC numbering: 0x4F is 4 * 16
    // + 15 = 79 with 16 colours and 4 * 8 + 7 = 39 with 8. It stays 0 without colour.
    short pair;
    bool bold, dim, blink, reverse, blank;
};

TEST(TerminalCellsTest, AttributesAsTheTerminalShowsThem) {
    using enum ColourDepth;
    constexpr StyleCase cases[] = {
        {"frame: bright white on red", 0x4F, sixteen, 4 * 16 + 15, false, false, false, false, false},
        {"text: yellow on black", 0x0E, sixteen, 14, false, false, false, false, false},
        {"prompt: yellow on red", 0x4E, sixteen, 4 * 16 + 14, false, false, false, false, false},
        {"blinking red on blue", 0x94, sixteen, 1 * 16 + 4, false, false, true, false, false},
        {"black on black", 0x00, sixteen, 0, false, false, false, false, false},
        {"8 colours: bright white is white in bold", 0x4F, eight, 4 * 8 + 7, true, false, false, false, false},
        {"8 colours: grey", 0x07, eight, 7, false, false, false, false, false},
        {"8 colours: dark grey is black in bold", 0x08, eight, 0, true, false, false, false, false},
        {"8 colours: blinking bright", 0x9C, eight, 1 * 8 + 4, true, false, true, false, false},
        {"no colour: grey on black is plain", 0x07, none, 0, false, false, false, false, false},
        {"no colour: bright is bold", 0x0F, none, 0, true, false, false, false, false},
        {"no colour: dark grey is dim", 0x08, none, 0, false, true, false, false, false},
        {"no colour: black on grey is reverse", 0x70, none, 0, false, false, false, true, false},
        {"no colour: a field on a coloured ground", 0x4F, none, 0, true, false, false, true, false},
        {"no colour: the prompt line", 0x4E, none, 0, true, false, false, true, false},
        {"no colour: blinking", 0x87, none, 0, false, false, true, false, false},
        {"no colour: black on black is blank", 0x00, none, 0, false, false, false, false, true},
        {"no colour: grey on grey is a blank bar", 0x77, none, 0, false, false, false, true, true},
        {"no colour: bright on its own ground shows", 0x4C, none, 0, true, false, false, true, false},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CellStyle s = cell_style(c.attribute, c.depth);
        EXPECT_EQ(s.pair, c.pair);
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.dim, c.dim);
        EXPECT_EQ(s.blink, c.blink);
        EXPECT_EQ(s.reverse, c.reverse);
        EXPECT_EQ(s.blank, c.blank);
    }
}

// Every attribute gets a pair of the depth, and the pair has the attribute's colours:
// PC colours in ANSI order (PC 1 blue is ANSI 4, PC 4 red is ANSI 1, PC 6 brown is
// ANSI 3), bright foregrounds 8 higher where the terminal has 16 colours.
TEST(TerminalCellsTest, PairsCarryTheAttributeColours) {
    // The two numberings swap the red and blue bits, so PC 3 (011) is ANSI 6 (110).
    constexpr short ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (const ColourDepth depth : {ColourDepth::sixteen, ColourDepth::eight}) {
        for (int attribute = 0; attribute < 256; ++attribute) {
            SCOPED_TRACE(testing::Message() << "attribute " << attribute << " depth "
                                            << (depth == ColourDepth::sixteen ? 16 : 8));
            const CellStyle s = cell_style(static_cast<uint8_t>(attribute), depth);
            // These two stop the test at a bad pair, so pair_colours is only given numbers within
            // the depth's range.
            ASSERT_GE(s.pair, 0);
            ASSERT_LT(s.pair, colour_pair_count(depth));
            // No wanted colour is negative, so a colour that pair_colours leaves unset fails the
            // comparison.
            short fg = -1, bg = -1;
            pair_colours(s.pair, depth, &fg, &bg);
            // Bit 7 is masked off the background because it means blink: 0x9C is foreground 12 on
            // background 1, blinking. Its wanted foreground is ANSI 9 with 16 colours, ANSI 1 in
            // bold with 8.
            const int pc_fg = attribute & 0x0F, pc_bg = (attribute >> 4) & 7;
            const short want_fg = static_cast<short>(
                ansi_of_pc[pc_fg & 7] + (depth == ColourDepth::sixteen && pc_fg >= 8 ? 8 : 0));
            EXPECT_EQ(fg, want_fg);
            EXPECT_EQ(bg, ansi_of_pc[pc_bg]);
            // With 16 colours the brightness is already in the foreground number, so bold must
            // stay off there.
            EXPECT_EQ(s.bold, depth == ColourDepth::eight && pc_fg >= 8);
            EXPECT_EQ(s.blink, attribute >= 0x80);
        }
    }
}

TEST(TerminalCellsTest, ColourDepthOfTheTerminal) {
    struct Case {
        const char* what;
        const char* no_color;
        bool has_colours;
        int colours, pairs;
        ColourDepth expected;
    };
    // A depth needs enough pairs as well as colours: 16 colours with 64 pairs fall back to eight,
    // and 8 colours with 32 pairs to none.
    const Case cases[] = {
        {"256 colours", nullptr, true, 256, 65536, ColourDepth::sixteen},
        {"16 colours, 256 pairs", nullptr, true, 16, 256, ColourDepth::sixteen},
        {"16 colours, too few pairs", nullptr, true, 16, 64, ColourDepth::eight},
        {"8 colours", nullptr, true, 8, 64, ColourDepth::eight},
        {"NO_COLOR set", "1", true, 256, 65536, ColourDepth::none},
        {"NO_COLOR empty counts as unset", "", true, 256, 65536, ColourDepth::sixteen},
        {"no colours", nullptr, false, 0, 0, ColourDepth::none},
        {"too few pairs for 8", nullptr, true, 8, 32, ColourDepth::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose_colour_depth(c.no_color, c.has_colours, c.colours, c.pairs), c.expected);
    }
}

// Each of the 256 characters takes exactly one terminal column, or the rest of the row
// would shift; and the picture characters show as pictures, not as controls.
TEST(TerminalCellsTest, EveryGlyphIsOneColumnWide) {
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // wcwidth goes by LC_CTYPE, and in the plain C locale it would not know the line and picture
    // characters.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int ch = 0; ch < 256; ++ch) {
        SCOPED_TRACE(ch);
        // wcwidth gives -1 for a control character and 0 for the null character, so asking for 1
        // rules out both.
        EXPECT_EQ(::wcwidth(cell_glyph(static_cast<uint8_t>(ch))), 1);
    }
    // The other tests of the process share the locale. The loop's checks do not return early, so
    // this line is reached.
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(cell_glyph(0xC9), L'\u2554');  // double top-left corner
    EXPECT_EQ(cell_glyph(0x01), L'\u263A');  // smiling face
    EXPECT_EQ(cell_glyph(0x00), L' ');
}

}  // namespace
