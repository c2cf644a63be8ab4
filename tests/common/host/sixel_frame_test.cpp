// The sixel pictures of the graphics modes: where they go in a terminal, their colours,
// the encoding (read back with libsixel's decoder), and the terminal's replies.
#include "common/host/terminal/sixel_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Each expected row and column can be worked out by hand: half of the space left over, divided by
// the cell size and rounded down. For the EGA in 80 x 25 cells of 12 x 24, (576 - 480) / 2 = 48
// pixels gives row 2, and (960 - 640) / 2 = 160 gives column 13.
TEST(SixelLayoutTest, WholeMultiplesAtFourToThreeInsideTheTextArea) {
    struct Case {
        const char* what;
        int surface_width, columns, rows, cell_w, cell_h;
        // The two limits after it default to 0, which means that no largest image is known.
        SixelLayout expected;  // width, height, row, column
        int max_w = 0, max_h = 0;
    };
    // A limit lowers the multiple before it breaks it: 200 x 60 cells would take 1280 x 960, but
    // under 1000 x 1000 the picture falls back to 640 x 480. Only when not even one multiple fits
    // does the width become an arbitrary 4:3 one, as with 400 x 300.
    const Case cases[] = {
        // 80 x 25 cells of 12 x 24: 960 x 576 less the last row; 640 wide fits once.
        {"EGA in a large terminal", 640, 80, 25, 12, 24, {640, 480, 2, 13}},
        {"EGA twice in a very large one", 640, 200, 60, 10, 20, {1280, 960, 5, 36}},
        {"centred by whole cells", 640, 120, 45, 6, 13, {640, 480, 3, 6}},
        {"Hercules", 720, 100, 40, 8, 16, {720, 540, 2, 5}},
        {"CGA 320 three times", 320, 120, 50, 8, 16, {960, 720, 2, 0}},
        // xterm's default 80 x 24 of 6 x 13: 480 x 299, not even once: the largest 4:3 picture.
        {"too small for the mode's width", 640, 80, 24, 6, 13, {396, 297, 0, 7}},
        {"the terminal's largest image", 640, 200, 60, 10, 20, {640, 480, 17, 68}, 1000, 1000},
        {"a limit lower than the picture", 640, 80, 25, 12, 24, {400, 300, 5, 23}, 400, 1000},
        // Sizes the terminal reports past belief: cells of 64 x 128 at most, a picture of
        // 4096 x 3072 at most (here the EGA's width six times).
        {"a text area of 999999 pixels", 640, 80, 25, 999999 / 80, 999999 / 25, {3840, 2880, 0, 10}},
        {"a terminal of 65535 pixels", 640, 80, 25, 65535 / 80, 65535 / 25, {3840, 2880, 0, 10}},
        {"a terminal of 20000 pixels", 640, 100, 40, 200, 500, {3840, 2880, 8, 20}},
        {"a limit past the largest picture", 640, 100, 40, 200, 500, {3840, 2880, 8, 20}, 999999, 999999},
        {"cells of one pixel: four", 640, 80, 25, 1, 1, {128, 96, 0, 24}},
        {"one row only", 640, 80, 1, 8, 16, {0, 0, 0, 0}},
        {"no surface", 0, 80, 25, 8, 16, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SixelLayout got = sixel_layout(c.surface_width, c.columns, c.rows, c.cell_w, c.cell_h, c.max_w, c.max_h);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.row, c.expected.row);
        EXPECT_EQ(got.column, c.expected.column);
        if (got.height > 0) {
            // The bounds below must use the cell size the layout works with, not the one reported.
            // Cells of one pixel count as 4 x 4, so the area is 320 x 96 and holds the 128 x 96
            // picture; against the raw 80 x 24 the checks would fail.
            const int cell_w = std::clamp(c.cell_w, 4, 64), cell_h = std::clamp(c.cell_h, 4, 128);
            EXPECT_EQ(got.width * 3, got.height * 4) << "the 4:3 shape exactly";
            EXPECT_LE(got.width, 4096);
            EXPECT_LE(got.height, 3072);
            EXPECT_LE((got.row * cell_h) + got.height, (c.rows - 1) * cell_h) << "the last row stays free";
            EXPECT_LE(got.column * cell_w + got.width, c.columns * cell_w);
            if (c.max_w > 0) {
                EXPECT_LE(got.width, c.max_w);
                EXPECT_LE(got.height, c.max_h);
            }
        }
    }
}

// Gives a test picture of four colours, provided it is at least 3 wide and 2 high. The columns
// show errors across and the single white row shows errors down.
ScreenImage stripes(int width, int height) {
    // Column x in one of three colours; row 0 white across.
    ScreenImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3))};
    const uint8_t colours[3][3] = {{0, 0, 0}, {0xAA, 0x00, 0x00}, {0x55, 0xFF, 0x55}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgb[static_cast<size_t>((y * width + x) * 3)];
            // A null colour marks the white row, which has no entry in the table.
            const uint8_t* c = y == 0 ? nullptr : colours[x % 3];
            for (int k = 0; k < 3; ++k) p[k] = c == nullptr ? 0xFF : c[k];
        }
    return image;
}

// Looks a pixel up through the palette and packs it as 0xRRGGBB, so that pictures can be compared
// whatever the order of their palettes. The caller keeps x and y inside the picture.
uint32_t colour_at(const IndexedPicture& p, int x, int y) {
    const size_t i = p.index[static_cast<size_t>(y * p.width + x)];
    return static_cast<uint32_t>(p.palette[i * 3]) << 16 | static_cast<uint32_t>(p.palette[i * 3 + 1]) << 8 |
           p.palette[i * 3 + 2];
}

TEST(SixelPictureTest, ResamplesByNearestPixelWithThePicturesOwnPalette) {
    const ScreenImage image = stripes(6, 7);
    IndexedPicture p;
    ASSERT_TRUE(index_picture(image, 12, 14, &p));
    ASSERT_EQ(p.width, 12);
    ASSERT_EQ(p.height, 14);
    EXPECT_EQ(p.palette.size(), 4u * 3) << "white, black, red, green";
    EXPECT_EQ(colour_at(p, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(colour_at(p, 11, 1), 0xFFFFFFu) << "row 0 doubled";
    EXPECT_EQ(colour_at(p, 0, 2), 0x000000u);
    EXPECT_EQ(colour_at(p, 1, 2), 0x000000u) << "columns doubled";
    EXPECT_EQ(colour_at(p, 2, 2), 0xAA0000u);
    EXPECT_EQ(colour_at(p, 5, 13), 0x55FF55u);
    // 350 rows to 480: every source row shows, none out of order.
    IndexedPicture tall;
    // One byte cannot number 350 rows, so the red value starts again at 0 from row 200 and the
    // loop below adds the 200 back.
    ScreenImage rows{1, 350, std::vector<uint8_t>(350 * 3)};
    for (int y = 0; y < 350; ++y) rows.rgb[static_cast<size_t>(y * 3)] = static_cast<uint8_t>(y % 200);
    ASSERT_TRUE(index_picture(rows, 1, 480, &tall));
    int previous = -1, seen = 0;
    for (int y = 0; y < 480; ++y) {
        // The second run must start at output row 480 * 200 / 350 = 274. This fits sampling at
        // pixel centres: 274.5 * 350 / 480 is 200.2, while 274 * 350 / 480 is 199.8 and would show
        // row 199, read here as 399.
        const int source = static_cast<int>(colour_at(tall, 0, y) >> 16) + (y >= 480 * 200 / 350 ? 200 : 0);
        EXPECT_GE(source, previous);
        if (source != previous) ++seen;
        previous = source;
    }
    // Starting from -1, row 0 counts as a change too, so 350 changes in rising order leave no row
    // out.
    EXPECT_EQ(seen, 350);
}

TEST(SixelPictureTest, MoreThan256ColoursOrNothingIsRefused) {
    ScreenImage many{300, 1, std::vector<uint8_t>(900)};
    for (int x = 0; x < 300; ++x) {
        many.rgb[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(x);
        // The high bit goes into green, or column 256 would repeat the colour of column 0 and only
        // 256 colours would be left.
        many.rgb[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(x >> 8);
    }
    IndexedPicture p;
    EXPECT_FALSE(index_picture(many, 300, 1, &p));
    EXPECT_FALSE(index_picture(ScreenImage{}, 10, 10, &p));
    EXPECT_FALSE(index_picture(stripes(3, 3), 0, 10, &p));
}

TEST(SixelEncodingTest, TheDecoderReadsBackThePicture) {
    SixelLibrary lib;
    if (!open_sixel(lib)) GTEST_SKIP() << "libsixel is not installed";
    for (const int colours_wanted : {1, 4}) {
        SCOPED_TRACE(colours_wanted);
        IndexedPicture p;
        ScreenImage image = stripes(640, 350);
        // An all-black picture tries the encoder with a palette of a single entry.
        if (colours_wanted == 1) std::fill(image.rgb.begin(), image.rgb.end(), uint8_t{0});
        ASSERT_TRUE(index_picture(image, 640, 480, &p));
        const std::string bytes = encode_sixel(lib, p);
        // This has to stop the test: on an empty string, size() - 2 below would wrap round and
        // substr would throw.
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\033P") << "a DCS sequence";
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\033\\") << "ended by ST";
        IndexedPicture back;
        ASSERT_TRUE(decode_sixel(lib, bytes, &back));
        // The sizes must agree before the loop, because colour_at does not check its coordinates.
        ASSERT_EQ(back.width, 640);
        ASSERT_EQ(back.height, 480);
        // Mismatches are counted and reported once, as there are 640 * 480 * 3 = 921600
        // comparisons.
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t a = colour_at(p, x, y), b = colour_at(back, x, y);
                // Sixel colours are percentages: within 2 of each 0-255 value.
                for (int shift : {16, 8, 0})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                        ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The three parsers share one convention: a positive result is the length of the whole reply, 0
// means that more bytes are needed, and -1 that the text is not this reply.
TEST(SixelRepliesTest, DeviceAttributesAreaSizeAndLargestImage) {
    struct Case {
        const char* text;
        int length;   // what the parser gives
        bool sixel;   // for a whole device-attributes reply
    };
    // Sixel support is a parameter equal to 4 in any place, the first included; a digit 4 inside
    // 64 or 14 does not count.
    const Case attributes[] = {
        {"\033[?63;1;2;4;6;9;15;22c", 22, true},    // a VT340-like xterm
        {"\033[?1;2c", 7, false},                   // tmux
        {"\033[?62;4c", 8, true},
        {"\033[?64;14c", 9, false},                // 14 is not 4
        {"\033[?4c", 5, true},
        {"\033[?63;1;2;4cAB", 12, true},            // keys typed after it stay
        {"\033[?63;1", 0, false},                   // on its way
        {"\033", 0, false},
        {"\033[A", -1, false},                      // a key
        {"\033OP", -1, false},
        {"x", -1, false},
    };
    for (const Case& c : attributes) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        // Starts as the opposite of what is expected, so a parser that leaves it unset fails.
        bool sixel = !c.sixel;
        EXPECT_EQ(parse_device_attributes(c.text, &sixel), c.length);
        if (c.length > 0) {
            EXPECT_EQ(sixel, c.sixel);
        }
    }
    int w = 0, h = 0;
    // The reply gives the height before the width, hence 600 goes to h and 960 to w.
    EXPECT_EQ(parse_area_report("\033[4;600;960t", &w, &h), 12);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(parse_area_report("\033[4;600", &w, &h), 0);
    EXPECT_EQ(parse_area_report("\033[8;25;80t", &w, &h), -1) << "the size in cells is another report";
    // The final t has arrived with a number missing, so more bytes cannot complete it: -1, not 0.
    EXPECT_EQ(parse_area_report("\033[4;600t", &w, &h), -1);
    EXPECT_EQ(parse_area_report("\033[?1;2c", &w, &h), -1);
    // The largest image: status 0 is success; any other leaves no limit known.
    EXPECT_EQ(parse_image_limit("\033[?2;0;1000;1000S", &w, &h), 17);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 1000);
    // A failed request is still a whole reply to be consumed, 11 bytes long. It must also replace
    // the 1000 left in w by the call before with 0, the value for no limit.
    EXPECT_EQ(parse_image_limit("\033[?2;3;0;0S", &w, &h), 11);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(parse_image_limit("\033[?2;0;1000", &w, &h), 0);
    EXPECT_EQ(parse_image_limit("\033[?1;0;256S", &w, &h), -1) << "the number of colour registers";
    EXPECT_EQ(parse_image_limit("\033[?63;4c", &w, &h), -1);
}

}  // namespace
