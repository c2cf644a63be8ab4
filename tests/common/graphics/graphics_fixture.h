// A fresh headless screen and graphics state for each graphics test, and ways to look
// at the pixel surface.
#pragma once

#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

struct GraphicsTest : ::testing::Test {
    void SetUp() override {
        start_headless("");
        graphics_reset_for_tests();
    }
    void TearDown() override { graphics_reset_for_tests(); }

    // A mode with a driver, as a program gets it.
    static void enter(int mode, const GraphicsDriver& driver) {
        if (&driver == &hercules_driver) install_hercules_driver(2);
        else if (&driver == &cga_driver) install_cga_driver();
        else install_planar_driver();
        set_video_mode(mode, 0, 0);
    }
    static int pixel(int x, int y) {
        const PixelSurface& s = video().surface;
        return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
    }
    // The pixels that are not 0.
    static std::set<std::pair<int, int>> lit() {
        std::set<std::pair<int, int>> out;
        const PixelSurface& s = video().surface;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (pixel(x, y) != 0) out.insert({x, y});
        return out;
    }
    static size_t lit_count() { return lit().size(); }
};
