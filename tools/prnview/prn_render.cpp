/*
 * Interprets a printer's byte stream, ESC/P or PCL, as page bitmaps and saves them as one tall PNG
 * or a PDF. render_printer_pages() scans the stream to tell the dialect, then a Renderer walks it
 * once, keeping the print position in inches and inking dots through fill(). Each finished page is
 * lent to a callback and its canvas is then cleared for the next, so a page must be used or copied
 * within the call. The PNG writer needs the page sizes from an earlier run over the same bytes,
 * and may itself render the stream twice.
 */
#include "tools/prnview/prn_render.h"

#include "common/host/font_tables.h"
#include "tools/prnview/png_rows.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double page_width_in = 8.5;
constexpr double page_height_in = 11.0;
constexpr double top_start_in = 0.5;   // where the first line is printed
constexpr double longest_page_in = 40;  // a damaged stream cannot grow a page past this
// Bounds the output of a stream full of form feeds: new_page() starts no page beyond this count.
constexpr size_t most_pages = 64;

constexpr int page_width_dots = static_cast<int>(page_width_in * prn_dpi);
constexpr int page_height_dots = static_cast<int>(page_height_in * prn_dpi);

// A fresh page on the canvas: only the rows the last page inked are cleared, and the
// memory stays.
void clear_canvas(PageCanvas& canvas) {
    // Relies on inked_from and inked_to covering every dot set since the last clearing; fill()
    // keeps them so.
    PrintedPage& p = canvas.page;
    // A canvas not used before, or of another width, is filled with zeros from end to end.
    if (p.width != page_width_dots) {
        p.ink.assign(static_cast<size_t>(page_width_dots) * static_cast<size_t>(page_height_dots), 0);
    } else {
        // Ink below the normal page height needs no clearing, as the resize cuts those rows off
        // and any added again later come zeroed.
        const int to = std::min(canvas.inked_to, page_height_dots);
        if (canvas.inked_from < to)
            std::memset(p.ink.data() + static_cast<size_t>(canvas.inked_from) * static_cast<size_t>(p.width), 0,
                        static_cast<size_t>(to - canvas.inked_from) * static_cast<size_t>(p.width));
        p.ink.resize(static_cast<size_t>(page_width_dots) * static_cast<size_t>(page_height_dots), 0);
    }
    p.width = page_width_dots;
    p.height = page_height_dots;
    // An empty range, from the bottom to the top, which the first ink narrows by min and max. A
    // page without ink then clears nothing.
    canvas.inked_from = p.height;
    canvas.inked_to = 0;
}

// Holds references to the caller's sink and canvas, so it must not outlive the call that made it.
// x and y may run off the page freely; the bitmap grows only when something is inked. In ESC/P y
// is the top of the line, in PCL the bottom of the characters.
struct Renderer {
    std::span<const uint8_t> in;
    size_t at = 0;
    const PageSink& on_page;
    PageCanvas& canvas;
    StreamSummary out;
    size_t pages_started = 0;
    bool drawn = false;  // the current page holds ink
    double x = 0, y = top_start_in;
    double line_in = 1.0 / 6;
    bool condensed = false;
    bool pin24 = false;
    // PCL raster state
    double raster_dpi = 75, raster_x = 0;
    bool raster_on = false;

    Renderer(std::span<const uint8_t> bytes, const PageSink& sink, PageCanvas& page_canvas)
        : in(bytes), on_page(sink), canvas(page_canvas) {}

    PrintedPage& page() { return canvas.page; }
    void finish_page() {
        out.pages.push_back({page().width, page().height});
        on_page(page());
    }
    void new_page() {
        if (pages_started >= most_pages) return;
        // The old page has to go out before the canvas is cleared, since both use the same memory.
        if (pages_started > 0) finish_page();
        ++pages_started;
        clear_canvas(canvas);
        drawn = false;
        x = 0;
        y = top_start_in;
    }
    // A form feed on a page without ink only returns to the top left, so repeated form feeds give
    // no blank pages.
    void eject() {
        if (drawn) new_page();
        else {
            x = 0;
            y = top_start_in;
        }
    }
    // Ink over the rectangle [x0, x1) x [y0, y1), in inches.
    void fill(double x0, double y0, double x1, double y1) {
        // Written as a negated test so that an x1 or y1 that is not a number is dropped too,
        // before it is converted to an int.
        if (!(x1 > 0 && y1 > 0) || y0 > longest_page_in) return;
        PrintedPage& p = page();
        // Positions in inches are sums of fractions: a hair of slack keeps 2/75 inch two
        // dots of 75 dpi wide.
        const auto px = [](double v) { return static_cast<int>(std::floor(v * prn_dpi + 1e-6)); };
        const int px0 = std::max(0, px(x0));
        const int py0 = std::max(0, px(y0));
        // At least one dot wide, and below one dot high, so marks finer than the bitmap still
        // show. Ink past the right edge is cut off, while ink past the bottom makes the page
        // longer.
        const int px1 = std::min(p.width, std::max(px0 + 1, px(x1)));
        int py1 = std::max(py0 + 1, px(y1));
        if (px0 >= p.width) return;
        if (py1 > p.height) {
            // Grows by prn_dpi rows more than needed, so that a long page is not resized for each
            // new row of dots, and stops at 40 inches.
            const int grown = std::min(static_cast<int>(longest_page_in * prn_dpi), py1 + prn_dpi);
            p.ink.resize(static_cast<size_t>(p.width) * static_cast<size_t>(grown), 0);
            p.height = grown;
            py1 = std::min(py1, p.height);
        }
        for (int r = py0; r < py1; ++r)
            for (int c = px0; c < px1; ++c) p.ink[static_cast<size_t>(r) * static_cast<size_t>(p.width) + static_cast<size_t>(c)] = 1;
        // Tells clear_canvas() which rows to wipe; ink set without widening this range would show
        // through on the next page.
        canvas.inked_from = std::min(canvas.inked_from, py0);
        canvas.inked_to = std::max(canvas.inked_to, py1);
        drawn = true;
    }
    double char_in() const { return condensed ? 1 / 17.1 : 0.1; }
    void text_char(uint8_t ch) {
        // Characters shrink with narrow line spacing, so that neighbouring lines do not run into
        // each other.
        const double w = char_in(), h = std::min(line_in, 1.0 / 7);
        // PCL characters stand on y; ESC/P ones hang below it, a tenth of the line spacing down.
        const double top = out.pcl ? y - h : y + 0.1 * line_in;
        const uint8_t* glyph = &cp437_8x8[ch * 8];
        // A cell's right edge is worked out just as the left edge of the next cell, so solid
        // strokes have no gaps between them.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if ((glyph[r] & (0x80 >> c)) != 0)
                    fill(x + w * c / 8, top + h * r / 8, x + w * (c + 1) / 8, top + h * (r + 1) / 8);
        x += w;
    }
    // next() does no check of its own, so each read must be covered by a has() or by the loop test
    // in run().
    bool has(size_t n) const { return at + n <= in.size(); }
    uint8_t next() { return in[at++]; }

    // ---- ESC/P ------------------------------------------------------------------
    void bit_image(int columns, double dpi, bool pins_24) {
        // A 24-pin column is three bytes, the topmost first. The highest bit is the top pin: 0x81
        // in an 8-pin column inks the first and the eighth dot, 7/72 inch apart.
        const size_t per_column = pins_24 ? 3 : 1;
        const double pin_in = pins_24 ? 1.0 / 180 : 1.0 / 72;
        for (int c = 0; c < columns; ++c) {
            // A stream that ends inside an image: the odd bytes left are swallowed, not printed as
            // text, and the columns already inked stay.
            if (!has(per_column)) {
                at = in.size();
                return;
            }
            uint32_t pins = 0;
            for (size_t k = 0; k < per_column; ++k) pins = (pins << 8) | next();
            const int count = static_cast<int>(per_column * 8);
            for (int k = 0; k < count; ++k)
                if ((pins & (1u << (count - 1 - k))) != 0)
                    fill(x + c / dpi, y + k * pin_in, x + (c + 1) / dpi, y + (k + 1) * pin_in);
        }
        x += columns / dpi;
    }
    void escp_escape() {
        if (!has(1)) return;
        const uint8_t c = next();
        // A column count, low byte first: 44 and 1 give 300. The low byte is read in a statement
        // of its own because C++ does not fix the order in which the two sides of a + are
        // evaluated.
        auto count = [&]() {
            if (!has(2)) {
                at = in.size();
                return 0;
            }
            const int lo = next();
            return lo + 256 * next();
        };
        switch (c) {
            case 'K': bit_image(count(), 60, false); break;
            case 'L': case 'Y': bit_image(count(), 120, false); break;
            case 'Z': bit_image(count(), 240, false); break;
            case '*': {
                if (!has(1)) return;
                const int m = next();
                const int n = count();
                // Indexed by the mode byte. The 0 marks a mode that is not drawn and goes the way
                // of the unknown ones.
                static const int dpi8[7] = {60, 120, 120, 240, 80, 0, 90};
                if (m >= 0 && m <= 6 && dpi8[m] != 0) bit_image(n, dpi8[m], false);
                else if (m == 32 || m == 33 || m == 38 || m == 39 || m == 40) {
                    const double dpi = m == 32 ? 60 : m == 33 ? 120 : m == 38 ? 90 : m == 39 ? 180 : 360;
                    bit_image(n, dpi, true);
                } else {
                    // The n bytes after an unknown mode are skipped, or the image data would be
                    // taken for text and commands.
                    ++out.unknown_commands;
                    at = std::min(in.size(), at + static_cast<size_t>(n));
                }
                break;
            }
            case '0': line_in = 1.0 / 8; break;
            case '1': line_in = 7.0 / 72; break;
            case '2': line_in = 1.0 / 6; break;
            // The unit depends on the printer kind found by the first scan: 36 means 36/216 = 1/6
            // inch, or 36/180 = 1/5 inch for 24 pins.
            case '3': if (has(1)) line_in = next() / (pin24 ? 180.0 : 216.0); break;
            case 'A': if (has(1)) line_in = next() / (pin24 ? 60.0 : 72.0); break;
            // Moves down at once, leaving the line spacing and x as they are.
            case 'J': if (has(1)) y += next() / (pin24 ? 180.0 : 216.0); break;
            case '@': condensed = false; line_in = 1.0 / 6; break;
            case 15: condensed = true; break;
            default: ++out.unknown_commands; break;
        }
    }

    // ---- PCL --------------------------------------------------------------------
    void pcl_command(uint8_t family, uint8_t group, double value, bool sign, uint8_t param) {
        // Case only tells whether more of the sequence follows, which pcl_escape() looks after, so
        // both cases name the same command here.
        const uint8_t p = static_cast<uint8_t>(param | 0x20);  // lower case
        const auto n = static_cast<long>(value);
        // A signed value moves from the current position, an unsigned one is absolute. Columns are
        // a tenth of an inch even in condensed print: 12 sets x to 1.2 inches, +5 adds half an
        // inch.
        if (family == '&' && group == 'a' && p == 'c') { x = sign ? x + value / 10 : value / 10; return; }
        // Unsigned rows count from the top start at the present line spacing: row 6 at 1/6 inch
        // puts y at 1.5 inches.
        if (family == '&' && group == 'a' && p == 'r') { y = sign ? y + value * line_in : top_start_in + value * line_in; return; }
        // Lines per inch. Zero or less would spoil the division, so it leaves the spacing
        // unchanged.
        if (family == '&' && group == 'l' && p == 'd') { if (value > 0) line_in = 1 / value; return; }
        if (family == '&' && group == 'l' && (p == 'e' || p == 'f' || p == 'l')) return;  // margins and length
        if (family == '*' && group == 't' && p == 'r') { if (value > 0) raster_dpi = value; return; }
        // Value 1 starts the raster's rows at the current x, any other at the left edge.
        if (family == '*' && group == 'r' && p == 'a') { raster_on = true; raster_x = n == 1 ? x : 0; return; }
        if (family == '*' && group == 'r' && (p == 'b' || p == 'c')) { raster_on = false; return; }
        if (family == '*' && group == 'b' && p == 'w') {
            const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
            // The count comes from the stream and may promise more bytes than are left.
            const size_t take = std::min(count, in.size() - at);
            const double start = raster_on ? raster_x : x;
            for (size_t k = 0; k < take; ++k) {
                const uint8_t v = in[at + k];
                for (int bit = 0; bit < 8; ++bit)
                    if ((v & (0x80 >> bit)) != 0) {
                        const double dot = static_cast<double>(k * 8 + static_cast<size_t>(bit));
                        fill(start + dot / raster_dpi, y, start + (dot + 1) / raster_dpi, y + 1 / raster_dpi);
                    }
            }
            at += take;
            // Moves on even when the row has no bytes, so empty rows leave white space in a
            // picture.
            y += 1 / raster_dpi;
            return;
        }
        ++out.unknown_commands;
        if (p == 'w') at = std::min(in.size(), at + (n > 0 ? static_cast<size_t>(n) : 0));  // data of unknown kind
    }
    void pcl_escape() {
        if (!has(1)) return;
        const uint8_t c = next();
        if (c >= 0x21 && c <= 0x2F) {  // parameterised: ESC family group (value param)...
            if (!has(1)) return;
            const uint8_t group = next();
            // Several commands can share one family and group: in ESC &l6d0E the lower-case d sets
            // six lines an inch and goes on, and the upper-case E ends the sequence.
            for (;;) {
                bool sign = false, negative = false;
                double value = 0, fraction = 0.1;
                bool point = false;
                // A missing number counts as 0, and 7.5 builds up as 7 + 5 x 0.1. The ceiling of
                // 1e7 keeps a long run of digits within what pcl_command() can convert to a long.
                while (has(1)) {
                    const uint8_t d = in[at];
                    if ((d == '+' || d == '-') && !sign) { sign = true; negative = d == '-'; ++at; }
                    else if (d >= '0' && d <= '9') {
                        if (point) { value += (d - '0') * fraction; fraction /= 10; }
                        else value = std::min(1e7, value * 10 + (d - '0'));
                        ++at;
                    } else if (d == '.') { point = true; ++at; }
                    else break;
                }
                if (!has(1)) return;
                const uint8_t param = next();
                if (param < 0x40 || param > 0x7E) {  // not a command: show it as text
                    ++out.unknown_commands;
                    return;
                }
                pcl_command(c, group, negative ? -value : value, sign, param);
                if (param >= 0x40 && param <= 0x5E) return;  // upper case ends the command
            }
        }
        switch (c) {
            case 'E': eject(); line_in = 1.0 / 6; condensed = false; break;
            case '=': y += line_in / 2; break;
            default: ++out.unknown_commands; break;
        }
    }

    void run() {
        // The canvas must be a cleared page before the first byte can ink it. This also makes an
        // empty stream give one blank page.
        new_page();
        while (at < in.size()) {
            const uint8_t c = next();
            switch (c) {
                case 27: out.pcl ? pcl_escape() : escp_escape(); break;
                case 13: x = 0; break;
                // Keeps x, as only a carriage return goes back to the left edge. Running past 11
                // inches does not break the page: it grows in fill() until y passes 40 inches.
                case 10: y += line_in; if (y > longest_page_in) new_page(); break;
                case 12: eject(); break;
                case 15: if (!out.pcl) condensed = true; break;
                case 18: if (!out.pcl) condensed = false; break;
                // Moves back without erasing, so the next character prints over the last one.
                case 8: x = std::max(0.0, x - char_in()); break;
                case 0: case 7: case 9: case 11: case 14: case 17: case 19: case 20: case 24: case 127: break;
                default:
                    if (c >= 32) text_char(c);
                    break;
            }
        }
        // A last page left blank by the closing form feed is no page.
        if (pages_started == 1 || drawn) finish_page();
    }
};

}  // namespace

StreamSummary render_printer_pages(std::span<const uint8_t> bytes, const PageSink& on_page, PageCanvas* canvas) {
    PageCanvas own;
    Renderer r(bytes, on_page, canvas != nullptr ? *canvas : own);
    // Settled before any printing, because the dialect and pin count change how even the first
    // bytes are placed. ESC & or ESC * with a lower-case letter means PCL, and ESC * with a mode
    // from 32 to 40 means 24 pins; with neither, the stream is taken as 9-pin ESC/P.
    for (size_t k = 0; k + 2 < bytes.size(); ++k) {
        if (bytes[k] != 27) continue;
        if ((bytes[k + 1] == '&' || bytes[k + 1] == '*') && bytes[k + 2] >= 0x60 && bytes[k + 2] <= 0x7E) r.out.pcl = true;
        if (bytes[k + 1] == '*' && bytes[k + 2] >= 32 && bytes[k + 2] <= 40) r.pin24 = true;
    }
    r.run();
    // out is a member of a local and not a local itself, so without the move it would be copied.
    return std::move(r.out);
}

PrintedStream render_printer_stream(std::span<const uint8_t> bytes) {
    PrintedStream s;
    // The pages have to be copied, as they all pass through one canvas.
    const StreamSummary summary = render_printer_pages(bytes, [&](const PrintedPage& p) { s.pages.push_back(p); });
    s.unknown_commands = summary.unknown_commands;
    s.pcl = summary.pcl;
    return s;
}

// The summary must come from rendering these same bytes: the PNG's height is fixed before its
// first row, and too few or too many rows make close() fail. A summary without pages gives a zero
// size, which open() refuses.
bool write_pages_png(std::span<const uint8_t> bytes, const StreamSummary& summary, const std::string& path) {
    constexpr int gap = 8;
    constexpr uint8_t grey = 0x80;
    int width = 0, height = 0;
    for (const PageSize& p : summary.pages) {
        width = std::max(width, p.width);
        height += p.height;
    }
    // Gaps stand only between pages: three pages add 16 rows.
    height += gap * static_cast<int>(summary.pages.size() > 0 ? summary.pages.size() - 1 : 0);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // Written compressed, or (when that comes out longer, as it does only for noise)
    // stored, as the picture written whole would be.
    for (const bool stored : {false, true}) {
        PngRowWriter png;
        if (!png.open(path, width, height, stored)) return false;
        size_t pages = 0;
        // The results of put_row() can be passed over here, since a failure is remembered and
        // close() reports it.
        render_printer_pages(bytes, [&](const PrintedPage& p) {
            if (pages++ > 0) {
                std::fill(row.begin(), row.end(), grey);
                for (int r = 0; r < gap; ++r) png.put_row(row.data());
            }
            for (int r = 0; r < p.height; ++r) {
                // The whole row is painted grey first, so a page narrower than the widest gets a
                // grey margin on its right.
                std::fill(row.begin(), row.end(), grey);
                const uint8_t* ink = &p.ink[static_cast<size_t>(r) * static_cast<size_t>(p.width)];
                for (int c = 0; c < p.width; ++c) std::memset(&row[static_cast<size_t>(c) * 3], ink[c] ? 0 : 0xFF, 3);
                png.put_row(row.data());
            }
        });
        const PngRowWriter::Closed closed = png.close();
        // Only a compressed picture can answer needs_stored, so the second pass returns here in
        // any case. Its open() truncates the file of the first pass.
        if (closed != PngRowWriter::Closed::needs_stored) return closed == PngRowWriter::Closed::written;
    }
    return false;
}

bool write_pages_pdf(std::span<const uint8_t> bytes, const std::string& path) {
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr;
    bool opened = true;
    // Each page goes to cairo as it is finished.
    render_printer_pages(bytes, [&](const PrintedPage& p) {
        // Rendering cannot be stopped from the callback, so after a failed start the remaining
        // pages are just passed over.
        if (!opened) return;
        if (pdf == nullptr) {
            // The surface is made at the first page because it needs a size, given in points: 11
            // inches are 792.
            pdf = cairo_pdf_surface_create(path.c_str(), p.width * 72.0 / prn_dpi, p.height * 72.0 / prn_dpi);
            if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
                opened = false;
                return;
            }
            cr = cairo_create(pdf);
        }
        // Pages may differ in height, and cairo wants the new size before anything is drawn on the
        // page.
        cairo_pdf_surface_set_size(pdf, p.width * 72.0 / prn_dpi, p.height * 72.0 / prn_dpi);
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
        const int stride = cairo_image_surface_get_stride(img);
        // Cairo asks for a flush before its pixels are touched directly and for mark_dirty
        // afterwards; without them it may use stale contents.
        cairo_surface_flush(img);
        unsigned char* data = cairo_image_surface_get_data(img);
        for (int r = 0; r < p.height; ++r) {
            // The stride is in bytes and need not equal the row's width, so each row is found from
            // it. A pixel is a 32-bit word, its top byte unused.
            auto* line = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(r) * stride);
            for (int c = 0; c < p.width; ++c)
                line[c] = p.ink[static_cast<size_t>(r) * static_cast<size_t>(p.width) + static_cast<size_t>(c)] ? 0x000000u : 0xFFFFFFu;
        }
        cairo_surface_mark_dirty(img);
        cairo_save(cr);
        // The image has one pixel a dot while the page is measured in points; the save and restore
        // around this keep the scale from adding up over the pages.
        cairo_scale(cr, 72.0 / prn_dpi, 72.0 / prn_dpi);
        cairo_set_source_surface(cr, img, 0, 0);
        // The filter belongs to the source pattern, so it is set after the source. Nearest keeps
        // the dots sharp instead of blurring them together.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        cairo_surface_destroy(img);
    });
    if (pdf == nullptr) return false;
    if (!opened) {
        cairo_surface_destroy(pdf);
        return false;
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the document, so write errors may show only in the status
    // read after it; the surface must still exist for that.
    cairo_surface_finish(pdf);
    const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    return ok;
}
