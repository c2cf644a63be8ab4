// The PNG written a row at a time is, byte for byte, the file stb_image_write makes of
// the whole picture: pictures of every kind the matcher meets (runs longer than a
// match, repeats farther back than its window, the first row's filters, noise that
// only stored blocks hold), and the writer's refusals.
#include "tools/prnview/png_rows.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

struct PictureCase {
    const char* name;
    int width, height;
    std::function<uint8_t(int x, int y, int channel)> value;
};

std::vector<uint8_t> pixels_of(const PictureCase& c) {
    std::vector<uint8_t> rgb(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 3);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < 3; ++ch) rgb[(static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(ch)] = c.value(x, y, ch);
    return rgb;
}

std::string stb_png(const std::vector<uint8_t>& rgb, int width, int height) {
    std::string bytes;
    const auto collect = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    EXPECT_NE(stbi_write_png_to_func(collect, &bytes, width, height, 3, rgb.data(), width * 3), 0);
    return bytes;
}

// Writes the rows as prnview does: compressed, and again stored when asked to.
PngRowWriter::Closed write_rows(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                                bool* stored_too) {
    *stored_too = false;
    for (const bool stored : {false, true}) {
        PngRowWriter png;
        EXPECT_TRUE(png.open(path, width, height, stored));
        for (int y = 0; y < height; ++y) png.put_row(&rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3]);
        const PngRowWriter::Closed closed = png.close();
        if (closed != PngRowWriter::Closed::needs_stored) return closed;
        *stored_too = true;
    }
    return PngRowWriter::Closed::failed;
}

TEST(PngRows, RowByRowIsTheFileOfTheWholePicture) {
    std::mt19937 random(23);
    std::vector<uint8_t> noise(1 << 20);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    // A printed page: ink in dots and strips on white, a grey strip under it.
    const auto page = [](int x, int y, int) -> uint8_t {
        if (y >= 180) return 0x80;
        const bool ink = (y % 37 < 3 && x % 5 != 0) || (x > 40 && x < 44) || ((x * 7 + y * 3) % 101 == 0);
        return ink ? 0 : 0xFF;
    };
    const PictureCase cases[] = {
        {"one pixel", 1, 1, [](int, int, int ch) { return static_cast<uint8_t>(40 * ch + 7); }},
        {"one row: the first row's filters alone", 97, 1, [](int x, int, int ch) { return static_cast<uint8_t>(x * 3 + ch); }},
        {"one column", 1, 300, [](int, int y, int) { return static_cast<uint8_t>(y / 7); }},
        {"all white: matches of the longest length", 640, 60, [](int, int, int) { return uint8_t{0xFF}; }},
        {"gradients: each filter wins somewhere", 256, 64,
         [](int x, int y, int ch) { return static_cast<uint8_t>(ch == 0 ? x : ch == 1 ? y * 4 : (x + y) / 2); }},
        {"a page of ink, repeats beyond 32 KB back", 1275, 200, page},
        {"every byte a hash of its place", 211, 173,
         [](int x, int y, int ch) { return static_cast<uint8_t>(((x * 31 + y * 17 + ch * 7) * 2654435761u) >> 24); }},
        {"noise: only stored blocks hold it", 300, 500,
         [&](int x, int y, int ch) { return noise[static_cast<size_t>((y * 300 + x) * 3 + ch)]; }},
        {"noise past one stored block of 32767 bytes", 2, 10923, [&](int x, int y, int ch) {
             return noise[static_cast<size_t>((y * 2 + x) * 3 + ch)];
         }},
    };
    ScratchDir dir;
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> rgb = pixels_of(c);
        bool stored = false;
        ASSERT_EQ(write_rows(dir.file("rows.png"), rgb, c.width, c.height, &stored), PngRowWriter::Closed::written);
        const std::string want = stb_png(rgb, c.width, c.height);
        const std::string got = read_file(dir.file("rows.png"));
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_EQ(stored, std::string(c.name).rfind("noise", 0) == 0);
    }
}

TEST(PngRows, RefusesWhatItCannotWrite) {
    ScratchDir dir;
    PngRowWriter png;
    EXPECT_FALSE(png.open(dir.file("no/such/folder.png"), 4, 4));
    EXPECT_FALSE(png.open(dir.file("empty.png"), 0, 4));
    EXPECT_FALSE(png.open(dir.file("wide.png"), 1 << 20, 1 << 20)) << "more than one IDAT chunk holds";
    // Too few rows, or one too many: the file is not taken as written.
    const std::vector<uint8_t> row(12, 0x55);
    ASSERT_TRUE(png.open(dir.file("short.png"), 4, 3));
    png.put_row(row.data());
    EXPECT_EQ(png.close(), PngRowWriter::Closed::failed);
    ASSERT_TRUE(png.open(dir.file("long.png"), 4, 1));
    EXPECT_TRUE(png.put_row(row.data()));
    EXPECT_FALSE(png.put_row(row.data()));
    EXPECT_EQ(png.close(), PngRowWriter::Closed::failed);
}

}  // namespace
