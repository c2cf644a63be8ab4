// Graphics adapters and modes: choosing the mode for a graphics board, switching the
// display between text and graphics, the palette, the adapter drivers, and the layout
// metrics of the graphics screens.
//
// Every mode is a pixel surface in host video memory (host.h): its size and colours
// are those of the adapter's mode, and the palette, the CGA colour-select value and the
// Hercules card's state are kept there too, so the window and the snapshots show them.
//
// Board codes and the mode each starts (start_graphics):
//
//   board  adapter                                  driver    mode  font       class
//   1      Hercules                                 Hercules  20    "IBMROM"   0
//   2, 4   CGA, CGA-compatible                      CGA       6     "IBMROM"   1
//   3      EGA, monochrome display                  planar    15    "EGA8X14"  2
//   3      EGA, colour display, memory < 128 KB     planar    14    "IBMROM"   1
//   3      EGA, colour display, memory >= 128 KB    planar    16    "EGA8X14"  2
//   5      VGA, monochrome display                  planar    15    "EGA8X14"  2
//   5      VGA, colour display                      planar    16    "EGA8X14"  2
//
// Library modes (set_video_mode):
//
//   0-3, 7      text                     17   640 x 480, 2 colours (VGA)
//   4, 5        320 x 200, 4 colours     18   640 x 480, 16 colours (VGA)
//   6           640 x 200, 2 colours     19   320 x 200, 256 colours (VGA)
//   13          320 x 200, 16 colours    20   Hercules 720 x 348, 2 colours
//   14          640 x 200, 16 colours    25   Professional Graphics Controller 640 x 480
//   15          640 x 350, monochrome    40   Video Seven 640 x 480, 16 colours
//   16          640 x 350, 16 colours    64-67, 80   BIOS modes (recorded; the host has
//   141-147     13-19 keeping video memory           no surface for them)
//   other values with bit 7 set: the BIOS mode set with that value
//
// Modes 30 to 32 belong to an external driver; none is ever installed, so they are
// refused (-1) and the display is left as it is.
#pragma once

#include "common/graphics/backend/driver.h"

#include <array>
#include <cstdint>

// The graphics state of the program.
struct GraphicsState {
    int16_t current_mode = 0;         // library mode last set; 0 until one is set
    int16_t mode_kind = 4;            // 3 after a BIOS mode with bit 7 set, 4 after 64 to 67
    uint16_t video_segment = 0xB000;  // the installed family's video memory
    int16_t bytes_per_row = 80;
    const GraphicsDriver* driver = nullptr;   // nothing is drawn until one is installed
    std::array<uint8_t, 16> palette_shadow{};  // the last value set for each palette entry
    int16_t display_class = 0;        // metrics class chosen by start_graphics
    bool pgc_paths = false;           // drawing through the Professional Graphics Controller
    int16_t pen_x = 0, pen_y = 0;     // the graphics text pen (text.h)
};

GraphicsState& graphics();

// Selects driver, mode and first font (slot 0) for a board code; sets *display_class.
// A board code outside 1 to 5 does nothing.  background goes into palette entry 0 on
// boards 3 and 5 with a colour display.
void start_graphics(int board_code, int colour_flag, int adapter_memory_kb, int* display_class, int background);

// The layout metrics of a display class (0 to 3); another class leaves them unchanged.
//   class  use                U     V     W    H
//   0      Hercules 720x348   18    45    8.5  13.6
//   1      640 x 200 modes    10    25    8    8
//   2      640 x 350 modes    18    45    8    14
//   3      640 x 480 layout   24    60    8    20
void screen_metrics(int display_class, float* chart_unit, float* panel_half_height, float* cell_width,
                    float* cell_height);

// Sets a library mode.  colour: the foreground of mode 6 (0 means 7), the palette choice
// of modes 4 and 5 (0 to 7; above 3 means mode 5), the border of mode 13.  background:
// palette entry 0 (and the CGA colour-select value in modes 4 and 5).  0, or -1 for a
// mode this host cannot set (30 to 32, negative and unknown values: nothing changes).
int set_video_mode(int mode, int colour, int background);
// The library mode last set, or the BIOS mode when none was.
int current_mode();
// Palette entry 0 to 15 takes colour 0 to 63: 0, or -1 (nothing changes).
int set_palette(int entry, int colour);
// The border colour: 0 in mode 13, -1 in every other mode.
int set_border(int colour);

// The three installers.  The Hercules configuration switch: 0 text only, 1 graphics
// allowed, any other value 3 (graphics and the second page).
void install_hercules_driver(int config_switch);
void install_cga_driver();
void install_planar_driver();

// The Hercules card's graphics page (on, video memory cleared to 0) or its text page
// (off, blanks of attribute 7).
void hercules_graphics(int on);

// 0 when a Video Seven VEGA is present, else 1.  This host has no VEGA BIOS: 1.  (Mode
// 40, the VEGA's 640 x 480 mode, is provided by the host all the same.)
int vega_present();

// Back to the start: no mode recorded, no driver, empty font slots, the pen at (0, 0)
// (tests that run several screens in one process).
void graphics_reset_for_tests();
