// The printer stream viewer: what it draws of each command, and damaged streams.
#include "tools/prnview/prn_render.h"

#include "tests/support/test_support.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace {

std::string esc(const std::string& s) { return "\x1b" + s; }
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

int count_of_pages(const std::string& pdf) {
    int n = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
    return n;
}

// The inked pixels of the first page as a box: x0, y0, x1, y1 (exclusive), or all -1.
std::array<int, 4> ink_box(const PrintedStream& s) {
    std::array<int, 4> box{-1, -1, -1, -1};
    const PrintedPage& p = s.pages.at(0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!p.ink[static_cast<size_t>(y * p.width + x)]) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    return box;
}

TEST(Prnview, DrawsPclRasterRowsAtTheCursor) {
    // Column 15 (1.5 inches), one raster row of 8 dots at 75 dpi: 2 pixels each at 150.
    const std::string row = esc("&a15C") + esc("*t75R") + esc("*r1A") + esc("*b1W") + "\xff" + esc("*rB");
    const PrintedStream s = render_printer_stream(bytes_of(esc("E") + row + row));
    EXPECT_TRUE(s.pcl);
    EXPECT_EQ(s.unknown_commands, 0);
    ASSERT_EQ(s.pages.size(), 1u);
    EXPECT_EQ(s.pages[0].width, 1275);
    EXPECT_EQ(s.pages[0].height, 1650);
    EXPECT_EQ(ink_box(s), (std::array<int, 4>{225, 75, 225 + 16, 75 + 4}));  // two rows one under the other
}

TEST(Prnview, DrawsEightAndTwentyFourPinImages) {
    // 8-pin: 2 columns at 60 dpi (2.5 pixels), top pin only, 1/72 inch (about 2 pixels).
    const PrintedStream eight = render_printer_stream(bytes_of(esc("K") + std::string("\x02\x00\x80\x80", 4)));
    EXPECT_FALSE(eight.pcl);
    EXPECT_EQ(ink_box(eight), (std::array<int, 4>{0, 75, 5, 77}));
    // 24-pin: one column, the last pin of 24 at 1/180 inch.
    const PrintedStream pins = render_printer_stream(bytes_of(esc("*") + std::string("\x20\x01\x00\x00\x00\x01", 6)));
    const auto box = ink_box(pins);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 75 + 23 * 150 / 180);
}

TEST(Prnview, LineFeedsFollowTheLineSpacing) {
    const auto top_of = [](const std::string& stream) { return ink_box(render_printer_stream(bytes_of(stream)))[1]; };
    const std::string dot = esc("K") + std::string("\x01\x00\x80", 3);
    EXPECT_EQ(top_of("\n" + dot), 75 + 25);                  // 1/6 inch
    EXPECT_EQ(top_of(esc("1") + "\n" + dot), 75 + 14);       // 7/72 inch
    EXPECT_EQ(top_of(esc("A") + "\x06\n" + dot), 75 + 12);   // 6/72 inch on an 8-pin stream
    EXPECT_EQ(top_of(esc("A") + "\x06\n" + esc("*") + std::string("\x20\x01\x00\x80\x00\x00", 6)), 75 + 15);  // 6/60
    EXPECT_EQ(top_of("\x0c" "A"), 77);  // a form feed on an empty page starts no page
}

TEST(Prnview, TextGoesAtTenCharactersAnInchOrCondensed) {
    const auto normal = ink_box(render_printer_stream(bytes_of("   |")));
    EXPECT_GE(normal[0], 45);  // three blanks: 0.3 inch
    EXPECT_LT(normal[0], 60);
    const auto condensed = ink_box(render_printer_stream(bytes_of("\x0f   |")));
    EXPECT_GE(condensed[0], 26);  // 3 / 17.1 inch
    EXPECT_LT(condensed[0], 35);
}

TEST(Prnview, FormFeedsMakePagesAndUnknownCommandsAreCounted) {
    const PrintedStream s = render_printer_stream(bytes_of("a\fb\f" + esc("~") + esc("@")));
    EXPECT_EQ(s.pages.size(), 2u);
    EXPECT_EQ(s.unknown_commands, 1);  // ESC ~; ESC @ is the reset
    const PrintedStream pcl = render_printer_stream(bytes_of(esc("&a1C") + esc("(s3B") + esc("&k2G") + "x"));
    EXPECT_EQ(pcl.unknown_commands, 2);
}

TEST(Prnview, DamagedStreamsAreDrawnAsFarAsTheyGo) {
    const std::string cases[] = {
        esc("K") + "\xff\xff\x80",              // a count past the end
        esc("*") + "\x20\xff",                  // cut in the count
        esc("*b99999W") + "\x80",               // raster data past the end
        esc("&a-99999999R") + esc("&a99999999C") + "x" + esc("*r1A") + esc("*b1W") + "\xff",
        std::string(20000, '\n') + esc("K") + "\x01\x00\x80",  // far down the page
        std::string(200, '\f') + "x\fx",
        esc("&"),
        esc(""),
        esc("*t0R") + esc("*r1A") + esc("*b1W") + "\xff",
        esc("&l0D") + "\nx",
    };
    for (const std::string& c : cases) {
        const PrintedStream s = render_printer_stream(bytes_of(c));
        EXPECT_GE(s.pages.size(), 1u);
        EXPECT_LE(s.pages.size(), 64u);
    }
    std::mt19937 random(7);
    for (int k = 0; k < 200; ++k) {
        std::vector<uint8_t> noise(static_cast<size_t>(random() % 3000));
        for (uint8_t& b : noise) b = static_cast<uint8_t>(random() % 4 == 0 ? 27 : random());
        const PrintedStream s = render_printer_stream(noise);
        EXPECT_GE(s.pages.size(), 1u);
    }
}

TEST(Prnview, WritesPngAndPdfAndSaysHowItIsUsed) {
    ScratchDir dir;
    write_file(dir.file("in.prn"), esc("K") + std::string("\x02\x00\x80\x80", 4) + "\f" + esc("~") + "x");
    RunResult r = run_program("prnview", {dir.file("in.prn"), "-o", dir.file("out.png")}, dir.path, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "prnview: 1 unknown printer commands skipped\n");
    EXPECT_EQ(read_file(dir.file("out.png")).substr(1, 3), "PNG");
    r = run_program("prnview", {dir.file("in.prn"), "-o", dir.file("out.pdf")}, dir.path, {});
    EXPECT_EQ(r.status, 0);
    const std::string pdf = read_file(dir.file("out.pdf"));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(count_of_pages(pdf), 2);
    r = run_program("prnview", {dir.file("in.prn")}, dir.path, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("in.png")));
    r = run_program("prnview", {"--help"}, dir.path, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: prnview FILE [-o OUT.png|OUT.pdf]"), std::string::npos);
    EXPECT_EQ(run_program("prnview", {}, dir.path, {}).status, 2);
    EXPECT_EQ(run_program("prnview", {dir.file("missing.prn")}, dir.path, {}).status, 1);
    EXPECT_EQ(run_program("prnview", {dir.file("in.prn"), "-o", dir.file("out.bmp")}, dir.path, {}).status, 2);
    EXPECT_EQ(run_program("prnview", {dir.file("in.prn"), "-o", dir.file("no/out.png")}, dir.path, {}).status, 1);
}

// "-" takes the stream from standard input, as a printer port's command gives it.
TEST(Prnview, ReadsTheStreamFromStandardInput) {
    ScratchDir dir;
    write_file(dir.file("in.prn"), esc("K") + std::string("\x02\x00\x80\x80", 4) + "\f" + "x");
    ASSERT_EQ(run_program("prnview", {dir.file("in.prn"), "-o", dir.file("file.png")}, dir.path, {}).status, 0);
    const std::string piped = "'" + bin_path("prnview") + "' - -o '" + dir.file("piped.png") + "' < '" + dir.file("in.prn") + "'";
    EXPECT_EQ(std::system(piped.c_str()), 0);
    EXPECT_EQ(read_file(dir.file("piped.png")), read_file(dir.file("file.png")));
    // Without -o there is no name to put the picture under.
    const RunResult r = run_program("prnview", {"-"}, dir.path, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "prnview: a stream from standard input needs -o OUT.png or -o OUT.pdf\n");
}

}  // namespace
