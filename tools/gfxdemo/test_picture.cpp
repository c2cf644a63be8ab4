/*
 * Draws a fixed test card on the graphics library's current surface and turns UTF-8 into the
 * font's code page 437 bytes. Positions are given in text columns and rows and become pixels
 * through the cell size of the display class, so one layout serves several resolutions. The
 * surface size and mode number come from the library's shared state, so a mode must be set first.
 * The status line paints over just the bottom text row and can be redrawn without repeating the
 * picture.
 */
#include "tools/gfxdemo/test_picture.h"

#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/host/cp437.h"
#include "common/host/host.h"

#include <cstdio>

namespace {

// The casts cut off fractions: with the default 8 by 14 cell, column 2 starts at pixel 16 and row
// 5 at pixel 70.
struct Cells {
    float w = 8, h = 14;
    int x(float col) const { return static_cast<int>(col * w); }
    int y(float row) const { return static_cast<int>(row * h); }
};

Cells cells_of(int display_class) {
    Cells c;
    float u = 0, v = 0;
    screen_metrics(display_class, &u, &v, &c.w, &c.h);
    return c;
}

}  // namespace

std::string cp437_text(const std::string& utf8) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        // next_utf8 moves pos forward, which is what ends the loop. A character whose lookup gives
        // 0 or less is dropped without a placeholder, so the result can be shorter than the text.
        const int ch = unicode_to_cp437(next_utf8(utf8, &pos));
        if (ch > 0) out += static_cast<char>(ch);
    }
    return out;
}

// The frame follows the surface size while the rest follows the cells, so display_class has to
// match the current mode or the contents and the frame no longer fit together.
void draw_test_picture(int board_code, int display_class) {
    const Cells c = cells_of(display_class);
    const int w = video().surface.width, h = video().surface.height;
    constexpr int white = 15, yellow = 14, cyan = 11;

    // The frame: the four outermost rows and columns.
    draw_line(0, 0, w - 1, 0, white);
    draw_line(w - 1, 0, w - 1, h - 1, white);
    draw_line(w - 1, h - 1, 0, h - 1, white);
    draw_line(0, h - 1, 0, 0, white);

    char title[96];
    std::snprintf(title, sizeof title, "Board %d   mode %d   %d x %d   display class %d", board_code, current_mode(), w,
                  h, display_class);
    draw_text(0, title, white, c.x(2), c.y(2) - 2);

    // Sixteen colour bars with their numbers; colour 0 shows as its outline.
    const int bar_left = c.x(2), bar_span = (c.x(78) - c.x(2)) / 16;
    // With 8-pixel cells the span is (624 - 16) / 16 = 38 pixels, of which 35 are filled and 3
    // separate the bars.
    for (int k = 0; k < 16; ++k) {
        const int x0 = bar_left + k * bar_span;
        fill_size(x0, c.y(5), bar_span - 3, c.y(5) - c.y(3) - 2, k);
        draw_line(x0, c.y(5) + 1, x0 + bar_span - 3, c.y(5) + 1, white);
        char number[4];
        std::snprintf(number, sizeof number, "%d", k);
        draw_text(0, number, white, x0 + 1, c.y(7) - 2);
    }

    // A fan of lines from the bottom-left corner of a box, every slope of the stepping.
    const int fan_x0 = c.x(2), fan_y0 = c.y(8), fan_x1 = c.x(22), fan_y1 = c.y(17);
    // Both series meet at k = 12 on the box's far corner; multiplying before dividing by 12 makes
    // them land there exactly.
    for (int k = 0; k <= 12; ++k) {
        draw_line(fan_x0, fan_y1, fan_x0 + (fan_x1 - fan_x0) * k / 12, fan_y0, k % 2 ? cyan : white);
        draw_line(fan_x0, fan_y1, fan_x1, fan_y1 - (fan_y1 - fan_y0) * k / 12, k % 2 ? yellow : white);
    }

    // Dashed lines: across, down and on the slant.
    const int dash_x0 = c.x(25), dash_x1 = c.x(43);
    for (int k = 0; k < 4; ++k) dashed_line(dash_x0, c.y(8) + k * 3, dash_x1, c.y(8) + k * 3, yellow);
    dashed_line(dash_x0, c.y(10), dash_x0, fan_y1, cyan);
    dashed_line(dash_x0 + 4, c.y(10), dash_x1, fan_y1, white);
    dashed_line(dash_x1, c.y(10), dash_x0 + 8, fan_y1, yellow);

    // The fan, saved and put back beside itself.
    const int32_t bytes = save_size(current_mode(), fan_x0, fan_y0, fan_x1, fan_y1);
    if (bytes > 0) {
        std::string buffer(static_cast<size_t>(bytes), '\0');
        auto* area = reinterpret_cast<uint8_t*>(buffer.data());
        save_box(fan_x0, fan_y0, fan_x1, fan_y1, area);
        restore_box(c.x(47), fan_y0, area, 1);
        draw_text(0, "restored copy", white, c.x(47), fan_y1 + c.y(1) - 2);
    }
    draw_text_down(0, "DOWN", cyan, c.x(74), c.y(9));

    draw_text(0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ  abcdefghijklmnopqrstuvwxyz  0123456789", white, c.x(2), c.y(20) - 2);
    draw_text(0, cp437_text("\u2591\u2592\u2593\u2588 \u250c\u2500\u252c\u2500\u2510 \u2554\u2550\u2557 "
                            "\u263a\u263b\u2665\u2666\u2663\u2660 \u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5 "
                            "\u00b1\u2265\u2264\u00f7\u2248\u00b0 \u03b1\u00df\u03c0\u03a3\u00b5").c_str(),
              yellow, c.x(2), c.y(21) - 2);
    draw_text(0, "Text is transparent: ", white, c.x(2), c.y(22) - 2);
    fill_size(c.x(23), c.y(22), c.x(16), c.y(1) - 1, 4);
    draw_text(0, "over a red box", white, c.x(24), c.y(22) - 2);
}

void show_test_picture_line(int display_class, const std::string& text) {
    const Cells c = cells_of(display_class);
    // Text leaves its background untouched, so without this fill a shorter line would show the
    // remains of the one before.
    fill_size(c.x(1), c.y(24), c.x(78) - c.x(1), c.y(1) - 1, 0);
    draw_text(0, text.c_str(), 15, c.x(2), c.y(24) - 2);
}
