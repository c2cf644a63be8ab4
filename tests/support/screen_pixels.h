// Looking at graphics screens in tests: snapshot pictures read back, the monitor colour
// of a pixel value, and the pixels a text lights.
#pragma once

#include "common/files/system_parameters.h"
#include "common/graphics/text.h"
#include "common/host/host.h"
#include "common/host/screen_image.h"
#include "common/program_settings.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

using PixelSet = std::set<std::pair<int, int>>;

// The default colours with a colour of its own for each role of the graphics screens,
// on a colour display, so that a pixel tells which role drew it.
inline void use_role_colours(int label, int background, int data, int selection) {
    program().parameters.colour_scheme = colour_defaults;
    program().parameters.colour_scheme.screen_fg = static_cast<uint16_t>(label);
    program().parameters.colour_scheme.screen_bg = static_cast<uint16_t>(background);
    program().parameters.colour_scheme.plot_data = static_cast<uint16_t>(data);
    program().parameters.colour_scheme.plot_selection = static_cast<uint16_t>(selection);
    program().colour_display = 1;
}

struct PixelBox {
    int x0, y0, x1, y1;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool loaded() const { return width > 0; }
    uint32_t at(int x, int y) const {
        const size_t k = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(rgb[k]) << 16 | static_cast<uint32_t>(rgb[k + 1]) << 8 | rgb[k + 2];
    }
};

inline Picture load_png(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (data == nullptr) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

// The monitor colour of a pixel value, found on a corner pixel put back afterwards.
inline uint32_t rgb_of(int colour) {
    uint8_t& corner = video().surface.pixels[0];
    const uint8_t keep = corner;
    corner = static_cast<uint8_t>(colour);
    const ScreenImage image = surface_image(video());
    corner = keep;
    return static_cast<uint32_t>(image.rgb[0]) << 16 | static_cast<uint32_t>(image.rgb[1]) << 8 | image.rgb[2];
}

// The pixels of a box that show a colour in a picture.
inline PixelSet showing(const Picture& p, const PixelBox& b, uint32_t rgb) {
    PixelSet out;
    for (int y = std::max(b.y0, 0); y <= b.y1 && y < p.height; ++y)
        for (int x = std::max(b.x0, 0); x <= b.x1 && x < p.width; ++x)
            if (p.at(x, y) == rgb) out.insert({x, y});
    return out;
}

// The pixels a text lights (font slot 0, baseline y), drawn on a blank surface that is
// then put back.
inline PixelSet text_pixels(const char* text, int x, int y) {
    PixelSurface& s = video().surface;
    const std::vector<uint8_t> keep = s.pixels;
    std::fill(s.pixels.begin(), s.pixels.end(), uint8_t{0});
    draw_text(0, text, 15, x, y);
    PixelSet out;
    for (int py = 0; py < s.height; ++py)
        for (int px = 0; px < s.width; ++px)
            if (s.pixels[static_cast<size_t>(py) * static_cast<size_t>(s.width) + static_cast<size_t>(px)] == 15)
                out.insert({px, py});
    s.pixels = keep;
    return out;
}
