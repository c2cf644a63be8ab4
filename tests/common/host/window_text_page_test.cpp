// The text page as the window draws it: the 8 x 16 font, the attribute colours through
// the palette, blinking, the monochrome display's rules and the cursor.
#include "common/host/font_tables.h"
#include "common/host/host.h"
#include "common/host/screen_image.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

uint32_t at(const ScreenImage& image, int x, int y) {
    const size_t k = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(image.rgb[k]) << 16 | static_cast<uint32_t>(image.rgb[k + 1]) << 8 | image.rgb[k + 2];
}

// The colours of one cell: a full block shows its foreground at the top-left pixel,
// a blank its background.
struct Cell {
    uint32_t fg, bg;
};

Cell cell_colours(uint8_t attribute, bool blink_visible) {
    VideoState& v = video();
    uint8_t* full = text_cell(v, 0, 3, 0);
    full[0] = 0xDB;
    full[1] = attribute;
    uint8_t* blank = text_cell(v, 0, 3, 1);
    blank[0] = ' ';
    blank[1] = attribute;
    const ScreenImage image = text_page_image(v, blink_visible, false);
    return {at(image, 0, 3 * 16), at(image, 8, 3 * 16)};
}

struct WindowTextPageTest : ::testing::Test {
    void SetUp() override { start_headless(""); }
};

TEST_F(WindowTextPageTest, AttributesTakeTheirColoursThroughThePalette) {
    struct Case {
        const char* name;
        int mode;
        uint8_t attribute;
        bool blink_visible;
        uint32_t fg, bg;
    };
    constexpr uint32_t normal_mono = 0x22AA22;
    const Case cases[] = {
        {"light grey on black", 3, 0x07, true, 0xAAAAAA, 0x000000},
        {"yellow on blue", 3, 0x1E, true, 0xFFFF55, 0x0000AA},
        {"brown on red", 3, 0x46, true, 0xAA5500, 0xAA0000},
        {"blinking, shown", 3, 0x9C, true, 0xFF5555, 0x0000AA},
        {"blinking, hidden", 3, 0x9C, false, 0x0000AA, 0x0000AA},
        {"mode 7 normal", 7, 0x07, true, normal_mono, 0x000000},
        {"mode 7 intense", 7, 0x0F, true, mono_green, 0x000000},
        {"mode 7 reverse", 7, 0x70, true, 0x000000, normal_mono},
        {"mode 7 nothing lit", 7, 0x00, true, 0x000000, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bios_set_mode(c.mode);
        const Cell cell = cell_colours(c.attribute, c.blink_visible);
        EXPECT_EQ(cell.fg, c.fg);
        EXPECT_EQ(cell.bg, c.bg);
    }
    bios_set_mode(3);
    video().palette[1] = 0x3C;                     // a palette change shows in text too
    EXPECT_EQ(cell_colours(0x01, true).fg, 0xFF5555u);
}

TEST_F(WindowTextPageTest, GlyphsCursorAndUnderline) {
    VideoState& v = video();
    bios_set_mode(3);
    uint8_t* a = text_cell(v, 0, 0, 0);
    a[0] = 'A';
    a[1] = 0x07;
    v.cursor[0] = CursorPosition{1, 2};
    const ScreenImage image = text_page_image(v, true, true);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(image, x, y), (cp437_8x16['A' * 16 + y] & (0x80 >> x)) ? 0xAAAAAAu : 0u) << x << ", " << y;
    // The colour cursor's scan lines 6 and 7 of 8 are rows 12 to 15 of the 16-row cell.
    EXPECT_EQ(at(image, 2 * 8, 16 + 11), 0u);
    EXPECT_EQ(at(image, 2 * 8, 16 + 12), 0xAAAAAAu);
    EXPECT_EQ(at(image, 2 * 8 + 7, 16 + 15), 0xAAAAAAu);
    EXPECT_EQ(at(text_page_image(v, true, false), 2 * 8, 16 + 12), 0u);   // the blink's off phase
    v.cursor_start = 0x26;                         // hidden
    EXPECT_EQ(at(text_page_image(v, true, true), 2 * 8, 16 + 12), 0u);

    bios_set_mode(7);
    uint8_t* u = text_cell(v, 0, 0, 0);
    u[0] = ' ';
    u[1] = 0x01;                                   // underlined
    const ScreenImage mono = text_page_image(v, true, false);
    EXPECT_EQ(at(mono, 3, 14), 0x22AA22u);
    EXPECT_EQ(at(mono, 3, 13), 0u);

    bios_set_mode(1);                              // 40 columns: a narrower page, widened at 4:3
    EXPECT_EQ(text_page_image(v, true, false).width, 320);
}

}  // namespace
