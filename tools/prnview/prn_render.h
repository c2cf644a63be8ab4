// The printer stream viewer's renderer: a captured stream of the printout's printer
// kinds drawn as the printed pages.
//
//   PCL (HP printers)     raster transfers (ESC *t#R, *r#A, *b#W, *rB) at the cursor,
//                         the cursor commands ESC &a#C and &a#R (absolute or +/-), line
//                         spacing ESC &l#D, reset ESC E, half line feed ESC =, and text
//                         at 10 characters an inch with its baseline at the cursor
//   ESC/P (dot matrix)    8-pin bit images (ESC K, L, Y, Z and ESC * 0 to 6, pins 1/72
//                         inch apart), 24-pin bit images (ESC * 32 to 40, pins 1/180
//                         inch apart), line spacings ESC 0, 1, 2, 3 n, A n (n/60 inch on
//                         a 24-pin stream, n/72 on an 8-pin one), condensed print (SI,
//                         DC2) and text with its top at the print head
//
// A stream is PCL when it holds a PCL parameterised command (ESC & or ESC * followed
// by a lower-case group letter), ESC/P otherwise.  CR, LF and FF work in both.  Other
// commands are skipped and counted; a damaged stream (a count past its end, runaway
// positions) is drawn as far as it goes and never read outside its bytes.  Pages are
// 8.5 x 11 inches at 150 dots an inch, longer when the printing runs past 11 inches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

constexpr int prn_dpi = 150;
// The longest stream prnview reads: far more than 64 pages of the chart printout in any
// printer's language.
constexpr size_t printer_stream_limit_bytes = size_t{64} << 20;

struct PrintedPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;  // 1 where the page is printed, rows top to bottom
};

// What a stream drew: the size of each page, and what was not drawn.
struct PageSize {
    int width = 0, height = 0;
};
struct StreamSummary {
    std::vector<PageSize> pages;
    int unknown_commands = 0;
    bool pcl = false;
};

// The page the renderer draws on.  One kept from stream to stream (the fuzz harness's)
// takes its memory once, and only the rows the last page inked are cleared for the
// next.
struct PageCanvas {
    PrintedPage page;
    int inked_from = 0, inked_to = 0;  // the rows that may hold ink
};

// Draws the stream page by page: each page, once finished, goes to on_page (and is
// valid during the call only), so that one page is in memory at a time, on canvas when
// one is given.  At most 64 pages, each at most 40 inches long.
using PageSink = std::function<void(const PrintedPage&)>;
StreamSummary render_printer_pages(std::span<const uint8_t> bytes, const PageSink& on_page,
                                   PageCanvas* canvas = nullptr);

// The pages all at once: for the tests (a long stream takes much memory so).
struct PrintedStream {
    std::vector<PrintedPage> pages;
    int unknown_commands = 0;
    bool pcl = false;
};
PrintedStream render_printer_stream(std::span<const uint8_t> bytes);

// The pictures of a stream, drawn again page by page as they are written, with the
// summary render_printer_pages gave for it.
// The pages one under the other, black on white, a grey strip between pages.
bool write_pages_png(std::span<const uint8_t> bytes, const StreamSummary& summary, const std::string& path);
// One PDF page for each printed page (cairo).
bool write_pages_pdf(std::span<const uint8_t> bytes, const std::string& path);
