/*
 * Turns a screen image into sixel bytes and reads what the terminal says about itself. A frame
 * goes through three steps: sixel_layout chooses size and cell position, index_picture resamples
 * to exactly that size, and encode_sixel produces the bytes, which the caller sends after placing
 * the cursor. Encoding and decoding share the caller's SixelLibrary and open it themselves, so no
 * separate call has to come first. The reply parsers keep no state: they can be called again with
 * a longer text as each byte arrives, until the result is no longer 0.
 */
#include "common/host/terminal/sixel_frame.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace {

// dlsym gives an untyped pointer, cast here to the type of the entry it fills. A missing name
// gives false, which ends the chain of lookups in open_sixel.
template <typename F>
bool find(void* library, const char* name, F* function) {
    *function = reinterpret_cast<F>(::dlsym(library, name));
    return *function != nullptr;
}

// The reply ESC [ PREFIX params FINAL: the parameters, or -1 / 0 as the parsers say.
int parse_reply(std::string_view text, std::string_view prefix, char final, std::vector<int>* params) {
    const std::string_view head = "\033[";
    // Running out of text while everything still matches means "not yet complete" (0); the first
    // differing byte means "not this reply" (-1). A lone Esc therefore gives 0 for every prefix.
    for (size_t k = 0; k < head.size() + prefix.size(); ++k) {
        const char want = k < head.size() ? head[k] : prefix[k - head.size()];
        if (k >= text.size()) return 0;
        if (text[k] != want) return -1;
    }
    params->clear();
    int value = 0;
    bool any = false;
    for (size_t k = head.size() + prefix.size(); k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            // Further digits are dropped once the value reaches 100000, so it never exceeds 999999
            // and cannot overflow an int.
            if (value < 100000) value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            // An empty parameter counts as 0: "1;;3" gives 1, 0, 3.
            params->push_back(any ? value : 0);
            value = 0;
            any = false;
        } else if (c == final) {
            // A reply with no parameters leaves the list empty, while a trailing separator still
            // adds a 0: "4;" gives 4, 0.
            if (any || !params->empty()) params->push_back(any ? value : 0);
            return static_cast<int>(k + 1);
        } else {
            return -1;
        }
        if (k > 128) return -1;  // no reply is that long
    }
    return 0;
}

// Write callback for libsixel, which may deliver the sequence in several pieces; priv is the
// string that gathers them.
int collect(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
    return size;
}

}  // namespace

SixelLayout sixel_layout(int surface_width, int columns, int rows, int cell_width, int cell_height, int max_width,
                         int max_height) {
    SixelLayout layout;
    // One row is not enough, since the last row is kept free and no area would be left.
    if (surface_width <= 0 || columns <= 0 || rows <= 1 || cell_width <= 0 || cell_height <= 0) return layout;
    // What the terminal reports is believed within bounds: a report of a million pixels
    // would otherwise ask for a picture of gigabytes.
    cell_width = std::clamp(cell_width, sixel_cell_min, sixel_cell_width_max);
    cell_height = std::clamp(cell_height, sixel_cell_min, sixel_cell_height_max);
    // The product is formed in long long and capped before it is narrowed, so a huge column count
    // cannot overflow.
    int area_w = static_cast<int>(std::min<long long>(static_cast<long long>(columns) * cell_width, sixel_picture_max_width));
    int area_h =
        static_cast<int>(std::min<long long>(static_cast<long long>(rows - 1) * cell_height, sixel_picture_max_height));
    if (max_width > 0) area_w = std::min(area_w, max_width);
    if (max_height > 0) area_h = std::min(area_h, max_height);
    // The largest 4:3 picture the area holds, then a whole multiple of the mode's width
    // within it when there is one.
    int w = std::min(area_w, area_h * 4 / 3);
    // For 80 x 25 cells of 8 x 16 and a surface 320 wide, the area is 640 x 384, which holds a 4:3
    // width of 512; that drops to 320, so the picture is 320 x 240 at column 20, row 4.
    if (w >= surface_width) w = w / surface_width * surface_width;
    // A width of 639 becomes 636, for example, with a height of 477.
    w -= w % 4;  // so that the height is exactly three quarters
    if (w <= 0) return layout;
    layout.width = w;
    layout.height = w * 3 / 4;
    // Partly covered cells count as whole ones, so centring works with the cells the picture
    // really touches.
    const int picture_columns = (w + cell_width - 1) / cell_width;
    layout.column = std::max(0, (columns - picture_columns) / 2);
    const int picture_rows = (layout.height + cell_height - 1) / cell_height;
    layout.row = std::max(0, (rows - 1 - picture_rows) / 2);
    return layout;
}

bool index_picture(const ScreenImage& image, int width, int height, IndexedPicture* out) {
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return false;
    // The palette of the source picture, and each source pixel's index in it.
    std::vector<uint8_t> source(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    std::vector<uint8_t> palette;
    std::vector<uint32_t> colours;
    // No 24-bit colour has this value, so the first pixel always goes through the palette search.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t last_index = 0;
    for (size_t p = 0; p < source.size(); ++p) {
        const uint8_t* rgb = &image.rgb[p * 3];
        const uint32_t colour = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
        // Runs of one colour skip the linear search, which keeps large flat areas cheap.
        if (colour != last) {
            const auto found = std::find(colours.begin(), colours.end(), colour);
            if (found == colours.end()) {
                // An index must fit in one byte; a 257th colour ends the work before *out has been
                // touched.
                if (colours.size() == 256) return false;
                colours.push_back(colour);
                palette.insert(palette.end(), rgb, rgb + 3);
            }
            last = colour;
            last_index = static_cast<uint8_t>(std::find(colours.begin(), colours.end(), colour) - colours.begin());
        }
        source[p] = last_index;
    }
    out->width = width;
    out->height = height;
    out->palette = std::move(palette);
    out->index.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The source column is the same for every row, so it is worked out once. From 320 to 640
    // pixels, each source column is used twice; rows from 200 to 480 repeat two or three times (0,
    // 0, 1, 1, 1, 2).
    std::vector<int> column_of(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        column_of[static_cast<size_t>(x)] =
            static_cast<int>((static_cast<long long>(x) * image.width + image.width / 2) / width);
    for (int y = 0; y < height; ++y) {
        // The source row whose centre lies nearest this row's centre.
        const int sy = std::min(image.height - 1,
                                static_cast<int>((static_cast<long long>(2 * y + 1) * image.height) / (2LL * height)));
        const uint8_t* from = &source[static_cast<size_t>(sy) * static_cast<size_t>(image.width)];
        uint8_t* to = &out->index[static_cast<size_t>(y) * static_cast<size_t>(width)];
        for (int x = 0; x < width; ++x) to[x] = from[std::min(column_of[static_cast<size_t>(x)], image.width - 1)];
    }
    return true;
}

bool open_sixel(SixelLibrary& s) {
    if (s.tried) return s.loaded;
    // Set before the attempt, so that a failure is remembered too and the library is not searched
    // for at every frame.
    s.tried = true;
    void* library = ::dlopen("libsixel.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    s.loaded = find(library, "sixel_dither_new", &s.dither_new) &&
               find(library, "sixel_dither_set_palette", &s.dither_set_palette) &&
               find(library, "sixel_dither_set_pixelformat", &s.dither_set_pixelformat) &&
               find(library, "sixel_dither_set_diffusion_type", &s.dither_set_diffusion_type) &&
               find(library, "sixel_dither_unref", &s.dither_unref) &&
               find(library, "sixel_output_new", &s.output_new) &&
               find(library, "sixel_output_set_encode_policy", &s.output_set_encode_policy) &&
               find(library, "sixel_output_set_palette_type", &s.output_set_palette_type) &&
               find(library, "sixel_output_unref", &s.output_unref) &&
               find(library, "sixel_encode", &s.encode) && find(library, "sixel_decode_raw", &s.decode_raw);
    // Pointers already found lead into the closed library from here on, so callers must go by the
    // result and not by a pointer being set.
    if (!s.loaded) ::dlclose(library);
    return s.loaded;
}

std::string encode_sixel(SixelLibrary& lib, const IndexedPicture& picture) {
    std::string bytes;
    if (!open_sixel(lib) || picture.width <= 0 || picture.height <= 0 || picture.palette.empty()) return bytes;
    // libsixel wants at least two colours.
    const int colours = std::max(2, static_cast<int>(picture.palette.size() / 3));
    // A picture of one colour gets black as its second entry, which no pixel refers to.
    std::vector<unsigned char> palette(static_cast<size_t>(colours) * 3, 0);
    std::copy(picture.palette.begin(), picture.palette.end(), palette.begin());
    sixel_dither_t* dither = nullptr;
    sixel_output_t* output = nullptr;
    if (SIXEL_FAILED(lib.dither_new(&dither, colours, nullptr))) return bytes;
    lib.dither_set_palette(dither, palette.data());
    lib.dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    lib.dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
    if (SIXEL_SUCCEEDED(lib.output_new(&output, collect, &bytes, nullptr))) {
        lib.output_set_encode_policy(output, SIXEL_ENCODEPOLICY_FAST);
        lib.output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
        // sixel_encode takes its pixels through a non-const pointer, hence the copy of the const
        // picture.
        std::vector<unsigned char> pixels(picture.index.begin(), picture.index.end());
        // A failed encode may already have delivered some bytes; they are dropped so that the
        // terminal never gets half a sequence.
        if (SIXEL_FAILED(lib.encode(pixels.data(), picture.width, picture.height, 8, dither, output))) bytes.clear();
        lib.output_unref(output);
    }
    lib.dither_unref(dither);
    return bytes;
}

bool decode_sixel(SixelLibrary& lib, const std::string& bytes, IndexedPicture* out) {
    if (!open_sixel(lib) || bytes.empty()) return false;
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int w = 0, h = 0, colours = 0;
    if (SIXEL_FAILED(lib.decode_raw(data.data(), static_cast<int>(data.size()), &pixels, &w, &h, &palette, &colours,
                                     nullptr)))
        return false;
    out->width = w;
    out->height = h;
    // Both buffers were allocated by libsixel and belong to this function, so they are copied out
    // before being freed.
    out->index.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
    out->palette.assign(palette, palette + static_cast<size_t>(colours) * 3);
    std::free(pixels);
    std::free(palette);
    return true;
}

int parse_device_attributes(std::string_view text, bool* sixel) {
    std::vector<int> params;
    const int n = parse_reply(text, "?", 'c', &params);
    // *sixel is written only for a complete reply; on 0 or -1 the caller's value stays as it was.
    if (n > 0) *sixel = std::find(params.begin(), params.end(), 4) != params.end();
    return n;
}

int parse_image_limit(std::string_view text, int* width, int* height) {
    std::vector<int> params;
    const int n = parse_reply(text, "?2;", 'S', &params);
    if (n <= 0) return n;
    if (params.size() != 3) return -1;
    // A refusal gives 0 x 0, which sixel_layout takes as no known limit.
    const bool success = params[0] == 0;
    *width = success ? params[1] : 0;
    *height = success ? params[2] : 0;
    return n;
}

int parse_area_report(std::string_view text, int* width, int* height) {
    std::vector<int> params;
    // The height comes first: ESC [ 4 ; 384 ; 640 t leaves 384 and 640 as parameters.
    const int n = parse_reply(text, "4;", 't', &params);
    if (n <= 0) return n;
    // The prefix took the 4; what is left is HEIGHT ; WIDTH.
    if (params.size() != 2) return -1;
    *height = params[0];
    *width = params[1];
    return n;
}
