// The graphics modes as sixel images, for a terminal that draws them (terminal_backend.h).
//
//   layout     the picture keeps the 4:3 shape of the monitor: its width a whole multiple
//              of the mode's width, its height three quarters of that, the largest that
//              fits the terminal's text area in pixels less its last row (so the image
//              never scrolls the screen); where not even the mode's own width fits, the
//              largest 4:3 picture that does.  It is centred by whole cells.  The
//              terminal's sizes are believed within bounds: a cell of 4 to 64 pixels
//              wide and 4 to 128 high, a picture of at most 4096 x 3072 pixels.
//   picture    the screen image (screen_image.h) resampled to that size, nearest pixel,
//              as colour indexes with its palette (at most 256 colours: a graphics mode
//              has no more)
//   encoding   libsixel, the palette given as it is (no quantising, no dithering);
//              the library is opened at run time (SixelLibrary), so a system without
//              it only lacks the images
//   replies    the terminal's answers to the primary device-attributes query (attribute
//              4: sixel graphics), to the text-area size report and to the query of the
//              largest image it draws (a larger one it would not show at all)
#pragma once

#include "common/host/screen_image.h"

#include <sixel.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int sixel_cell_min = 4;
constexpr int sixel_cell_width_max = 64;
constexpr int sixel_cell_height_max = 128;  // a text cell is twice as high as it is wide
constexpr int sixel_picture_max_width = 4096;
constexpr int sixel_picture_max_height = 3072;

struct SixelLayout {
    int width = 0, height = 0;  // the picture in pixels (0 x 0: nothing fits)
    int row = 0, column = 0;    // its top-left cell, from 0
};

// Where a picture of a mode surface_width pixels wide goes in a text area of columns x
// rows cells of cell_width x cell_height pixels, in a terminal that draws images of at
// most max_width x max_height pixels (0: no limit known).
SixelLayout sixel_layout(int surface_width, int columns, int rows, int cell_width, int cell_height,
                         int max_width = 0, int max_height = 0);

struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> index;     // one palette index a pixel, rows top to bottom
    std::vector<uint8_t> palette;   // three bytes (red, green, blue) a colour
    friend bool operator==(const IndexedPicture&, const IndexedPicture&) = default;
};

// The image resampled to width x height; false when it has more than 256 colours or
// either picture is empty.
bool index_picture(const ScreenImage& image, int width, int height, IndexedPicture* out);

// libsixel's entry points, once open_sixel has found them.  The library is opened at run
// time, with its symbols kept to itself: it carries its own copy of the PNG reader the
// snapshots' library has, under the same names, and linked in it would take that
// library's place.
struct SixelLibrary {
    bool tried = false;
    bool loaded = false;
    decltype(&sixel_dither_new) dither_new = nullptr;
    decltype(&sixel_dither_set_palette) dither_set_palette = nullptr;
    decltype(&sixel_dither_set_pixelformat) dither_set_pixelformat = nullptr;
    decltype(&sixel_dither_set_diffusion_type) dither_set_diffusion_type = nullptr;
    decltype(&sixel_dither_unref) dither_unref = nullptr;
    decltype(&sixel_output_new) output_new = nullptr;
    decltype(&sixel_output_set_encode_policy) output_set_encode_policy = nullptr;
    decltype(&sixel_output_set_palette_type) output_set_palette_type = nullptr;
    decltype(&sixel_output_unref) output_unref = nullptr;
    decltype(&sixel_encode) encode = nullptr;
    decltype(&sixel_decode_raw) decode_raw = nullptr;
};

// Opens libsixel into lib on the first call (later calls answer at once): whether it is
// there.  Without it no terminal draws the graphics modes.
bool open_sixel(SixelLibrary& lib);
// The picture as one sixel sequence (DCS ... ST); empty when libsixel is not there or
// refuses it.
std::string encode_sixel(SixelLibrary& lib, const IndexedPicture& picture);
// The picture a sixel sequence holds (its palette as libsixel's decoder gives it); for
// tests and diagnostics.
bool decode_sixel(SixelLibrary& lib, const std::string& bytes, IndexedPicture* out);

// The primary device-attributes reply ESC [ ? Ps ; ... c: its length in bytes when text
// begins with a whole one (*sixel set to whether it lists attribute 4), 0 when text is
// a beginning of one that is not yet complete, -1 when text does not begin with one.
int parse_device_attributes(std::string_view text, bool* sixel);

// The text-area size report ESC [ 4 ; HEIGHT ; WIDTH t, the same way (*width, *height in
// pixels).
int parse_area_report(std::string_view text, int* width, int* height);
// The reply to the query of the largest image (ESC [ ? 2 ; 1 ; 0 S): ESC [ ? 2 ; STATUS ;
// WIDTH ; HEIGHT S, the same way; *width and *height 0 when the status is not success.
int parse_image_limit(std::string_view text, int* width, int* height);
