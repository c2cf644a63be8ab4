// What the monitor shows of video memory, as 24-bit RGB pictures: for the window, the
// graphics snapshots and the F12 screenshot.
//
// A pixel value of a graphics mode reaches the monitor through the adapter's palette:
//
//   modes 4, 5, 6            the CGA's colour-select register: mode 6 black and the
//                            foreground (bits 0-3); modes 4 and 5 the background (bits
//                            0-3) and the three colours of palette 0 (green, red,
//                            brown), palette 1 (bit 5: cyan, magenta, light grey) or
//                            of mode 5 (cyan, red, light grey), bright with bit 4
//   modes 13, 14             EGA palette, the monitor in 200-line mode: palette bits
//                            0-2 blue, green, red and bit 4 intensity (the colours of
//                            a CGA: colour 6 brown, 8 dark grey)
//   modes 16, 18, 25, 40     EGA palette through the 64-colour table (bits 0-2 blue,
//                            green, red at two thirds, bits 3-5 the same at one third)
//   mode 17                  two colours: palette entries 0 and 1, 64-colour table
//   mode 15                  monochrome: palette bit 3 is the video signal, bit 4 the
//                            intensity: black, light grey, dark grey and white
//   mode 19                  values 0 to 15 through the palette, 16 to 255 as grey levels
//   Hercules graphics        black and the green of a monochrome monitor
//
// The text page is drawn with the 8 x 16 code page 437 font, 8 x 16 pixels a cell
// (80 columns: 640 x 400), the attribute colours through the palette and the 64-colour
// table; mode 7 in the monochrome display's rules (intensity, reverse, underline).
#pragma once

#include "common/host/host.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, rows top to bottom
};

// 0xRRGGBB of an EGA colour number (0 to 63) on a 350-line display.
uint32_t ega_rgb(int colour);
// 0xRRGGBB of a colour number on a display in 200-line mode (bit 4 intensity).
uint32_t rgbi_rgb(int colour);
// 0xRRGGBB of a lit pixel of the monochrome displays.
constexpr uint32_t mono_green = 0x33FF33;

// The pixel surface as the monitor shows it (0 x 0 for a mode without a surface).
ScreenImage surface_image(const VideoState& v);
// The active text page; blink_visible false hides blinking characters, cursor_visible
// false the cursor (the window blinks both).
ScreenImage text_page_image(const VideoState& v, bool blink_visible, bool cursor_visible);
// Whichever of the two the display shows now.
ScreenImage screen_image(const VideoState& v, bool blink_visible = true, bool cursor_visible = true);

// Writes a picture as PNG; false when the file cannot be written or the picture is empty.
bool write_png(const std::string& path, const ScreenImage& image);
