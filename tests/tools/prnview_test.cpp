// The printer stream viewer: what it draws of each command, and damaged streams.
#include "tools/prnview/prn_render.h"

#include "common/host/screen_image.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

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

// Three pages: text, a page of ink run down to 14 inches (grown past the sheet), and
// bit images; with form feeds between them.
std::string three_pages() {
    std::string s = "page one\r\n" + esc("K") + std::string("\x04\x00\xff\x81\x81\xff", 6) + "\f";
    for (int k = 0; k < 81; ++k) s += "\n";
    s += esc("K") + std::string("\x03\x00\x80\x40\x20", 5) + "tall\f";
    for (int k = 0; k < 30; ++k) s += esc("*") + std::string("\x27\x02\x00\xff\x00\xff\x0f\xf0\x0f", 9) + "\r\n";
    return s;
}

// One page at a time, on a canvas used again: each page comes out as a fresh renderer
// draws it, whatever the canvas held before (the fuzz harness keeps one for all inputs).
TEST(Prnview, PagesComeOneAtATimeAsWhenDrawnAllAtOnce) {
    const std::vector<uint8_t> stream = bytes_of(three_pages());
    const PrintedStream all = render_printer_stream(stream);
    ASSERT_EQ(all.pages.size(), 3u);
    EXPECT_GT(all.pages[1].height, 14 * prn_dpi) << "grown past the sheet";
    PageCanvas canvas;
    // First a stream that inks the canvas all over and grows it to the longest page.
    std::string dark;
    for (int k = 0; k < 200; ++k) dark += esc("K") + std::string("\x00\x04", 2) + std::string(1024, '\xff') + "\n\r";
    render_printer_pages(bytes_of(dark), [](const PrintedPage&) {}, &canvas);
    size_t n = 0;
    const StreamSummary summary = render_printer_pages(
        stream,
        [&](const PrintedPage& p) {
            ASSERT_LT(n, all.pages.size());
            EXPECT_EQ(p.width, all.pages[n].width);
            EXPECT_EQ(p.height, all.pages[n].height);
            EXPECT_TRUE(p.ink == all.pages[n].ink) << "page " << n + 1;
            ++n;
        },
        &canvas);
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(summary.pages.size(), 3u);
    EXPECT_EQ(summary.pages[1].height, all.pages[1].height);
    EXPECT_EQ(summary.unknown_commands, all.unknown_commands);
}

// The PNG written page by page is the very file of the whole picture written at once:
// the pages one under the other, black on white, 8 grey rows between them.
TEST(Prnview, ThePngOfThePagesIsTheFileOfTheWholePicture) {
    ScratchDir dir;
    const std::vector<uint8_t> stream = bytes_of(three_pages());
    const PrintedStream all = render_printer_stream(stream);
    ScreenImage whole;
    whole.width = all.pages[0].width;
    for (const PrintedPage& p : all.pages) whole.height += p.height;
    whole.height += 8 * 2;
    whole.rgb.assign(static_cast<size_t>(whole.width) * static_cast<size_t>(whole.height) * 3, 0x80);
    int top = 0;
    for (const PrintedPage& p : all.pages) {
        for (size_t k = 0; k < p.ink.size(); ++k)
            std::fill_n(&whole.rgb[(static_cast<size_t>(top) * static_cast<size_t>(whole.width) + k) * 3], 3,
                        p.ink[k] ? 0 : 0xFF);
        top += p.height + 8;
    }
    ASSERT_TRUE(write_png(dir.file("whole.png"), whole));
    const StreamSummary summary = render_printer_pages(stream, [](const PrintedPage&) {});
    ASSERT_TRUE(write_pages_png(stream, summary, dir.file("pages.png")));
    EXPECT_TRUE(read_file(dir.file("pages.png")) == read_file(dir.file("whole.png")));
}

// A letter and a form feed a page: prnview holds one page, not all of them, and never
// the picture of them all.  (Drawn all at once, 64 pages took 155 MB for the PDF and 8
// took 120 MB for the PNG, most of it the picture written whole.)
TEST(Prnview, ManyPagesKeepToOnePageOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory and its quarantine of freed blocks are no measure of the program's";
#endif
    ScratchDir dir;
    struct Case {
        const char* out;
        int pages;
    };
    const Case cases[] = {{"many.pdf", 64}, {"many.png", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string stream;
        for (int page = 0; page < c.pages; ++page) stream += "x\f";
        write_file(dir.file("many.prn"), stream);
        const RunResult r = run_program("prnview", {dir.file("many.prn"), "-o", dir.file(c.out)}, dir.path, {});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(load_png(dir.file("many.png")).height, 8 * 11 * prn_dpi + 7 * 8);
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 48 * 1024) << "KB at the most";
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
