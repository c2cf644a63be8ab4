/*
 * Draws text, boxes and notices into the text memory held by video(), and passes keys and tones to
 * the host. Output such as put_cells and put_text starts at the active page's cursor, so callers
 * place it with set_cursor first. Cell writes go through cell_offset, which rejects places outside
 * the page, and host_screen_written tells the host after a change. Boxes and notices are built
 * from these cursor and cell functions.
 */
#include "common/tui/text_screen.h"

#include "common/host/host.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The six box styles: horizontal, vertical, top-left, top-right, bottom-right, bottom-left.
constexpr uint8_t box_styles[6][6] = {
    {0, 0, 0, 0, 0, 0},
    {196, 179, 218, 191, 217, 192},
    {205, 186, 201, 187, 188, 200},
    {205, 179, 213, 184, 190, 212},
    {32, 32, 32, 32, 32, 32},
    {32, 32, 218, 191, 217, 192},
};

// The opening animation widens the box by this many columns a step on each side.
constexpr int open_step = 2;

// Byte offset of cell (row, col) of the active page, or -1 outside the page.  Columns
// past the right edge run on into the next row, as they do in video memory.
long cell_offset(const VideoState& v, int row, int col) {
    // With 80 columns, row 2 column 85 is cell 245, the same as row 3 column 5. The next test
    // wants both bytes of the cell inside the page, so a write cannot reach a neighbouring page.
    const long cell = static_cast<long>(col) + static_cast<long>(row) * v.columns;
    if (cell < 0 || cell * 2 + 1 >= text_page_bytes) return -1;
    return static_cast<long>(v.active_page) * text_page_bytes + cell * 2;
}

// A negative attribute changes the character and keeps the colour already there; a cell outside
// the page is skipped.
void write_cell(VideoState& v, int row, int col, int ch, int attribute) {
    const long at = cell_offset(v, row, col);
    if (at < 0) return;
    v.text_memory[static_cast<size_t>(at)] = static_cast<uint8_t>(ch);
    if (attribute >= 0) v.text_memory[static_cast<size_t>(at + 1)] = static_cast<uint8_t>(attribute);
}

// Gives a reference into the shared state, so changes through it move the real cursor. The mask
// keeps the index within 0 to 7.
CursorPosition& cursor(VideoState& v) { return v.cursor[static_cast<size_t>(v.active_page & 7)]; }

bool colour_graphics_mode(int mode) { return mode == 4 || mode == 5 || mode == 6; }

int text_width(const VideoState& v) { return (v.mode == 0 || v.mode == 1) ? 40 : text_columns; }

// A run of count cells from the cursor, left to right, without moving it.
void put_run(int count, int ch, int attribute) {
    VideoState& v = video();
    const CursorPosition c = cursor(v);
    for (int k = 0; k < count; ++k) write_cell(v, c.row, c.col + k, ch, attribute);
    host_screen_written();
}

// The BIOS scroll: lines 0 clears the window; new lines take the attribute.
void scroll_cells(int lines, int attribute, int top, int left, int bottom, int right, bool down) {
    VideoState& v = video();
    const int height = bottom - top + 1;
    // With lines equal to the height, every source row falls outside the window, which is how 0
    // clears it.
    if (lines == 0 || lines > height) lines = height;
    for (int k = 0; k < height; ++k) {
        // Rows are handled from the side the text moves towards, so a source row is read before it
        // is overwritten. Scrolling rows 0 to 24 up by one copies 1 to 0, 2 to 1 and so on, then
        // blanks 24.
        const int row = down ? bottom - k : top + k;
        const int from = down ? row - lines : row + lines;
        const bool blank = down ? from < top : from > bottom;
        for (int col = left; col <= right; ++col) {
            const long to_at = cell_offset(v, row, col);
            if (to_at < 0) continue;
            if (blank) {
                v.text_memory[static_cast<size_t>(to_at)] = ' ';
                v.text_memory[static_cast<size_t>(to_at + 1)] = static_cast<uint8_t>(attribute);
            } else {
                const long from_at = cell_offset(v, from, col);
                if (from_at < 0) continue;
                v.text_memory[static_cast<size_t>(to_at)] = v.text_memory[static_cast<size_t>(from_at)];
                v.text_memory[static_cast<size_t>(to_at + 1)] = v.text_memory[static_cast<size_t>(from_at + 1)];
            }
        }
    }
    host_screen_written();
}

// Copies a rectangle between the active page and a buffer (to_screen chooses the way).
int copy_rect(int top, int left, int bottom, int right, uint8_t* buffer, const uint8_t* source,
              bool to_screen) {
    VideoState& v = video();
    if (colour_graphics_mode(v.mode)) return -1;
    const int w = right - left + 1;
    // An empty rectangle copies nothing and returns the same value as a finished copy; -1 is kept
    // for the graphics modes.
    if (w <= 0 || bottom < top) return bottom;
    size_t pos = 0;
    for (int row = top; row <= bottom; ++row) {
        // The buffer position advances even for cells outside the page, so saving and restoring
        // the same rectangle agree on the layout: character, then attribute, row by row.
        for (int col = left; col <= right; ++col, pos += 2) {
            const long at = cell_offset(v, row, col);
            if (at < 0) continue;
            auto* cell = &v.text_memory[static_cast<size_t>(at)];
            if (to_screen) {
                cell[0] = source[pos];
                cell[1] = source[pos + 1];
            } else {
                buffer[pos] = cell[0];
                buffer[pos + 1] = cell[1];
            }
        }
    }
    if (to_screen) host_screen_written();
    return bottom;
}

}  // namespace

// The background keeps three bits, because bit 7 of an attribute is the blink bit; a foreground of
// 16 or more sets it. Foreground 20 on background 1 gives 0x80 + 0x10 + 4 = 0x94.
uint8_t text_attribute(int fg, int bg) {
    const int back = (bg << 4) & 0x70;
    if (fg < 16) return static_cast<uint8_t>((back | fg) & 0xFF);
    return static_cast<uint8_t>(0x80 | back | (fg & 0x0F));
}

// Unlike text_attribute this does not mask the background: foreground 7 on background 9 gives 0x97
// here and 0x17 there.
uint8_t window_attribute(int fg, int bg) {
    const int a = fg < 16 ? bg * 16 + fg : ((bg * 16 + fg - 16) | 0x80);
    return static_cast<uint8_t>(a & 0xFF);
}

void put_cells(int count, int ch, int fg, int bg) { put_run(count, ch, text_attribute(fg, bg)); }

void put_chars(int count, int ch) { put_run(count, ch, -1); }

// Writes like a terminal and keeps the colour of the cells it passes. Backspace moves the cursor
// without erasing and stops at column 0. Just a line feed or a filled row reaches the new-line
// step at the end.
void put_char_teletype(int ch, int /*colour: a graphics-mode foreground*/) {
    VideoState& v = video();
    CursorPosition& c = cursor(v);
    ch &= 0xFF;
    switch (ch) {
        case 7: beep(); return;
        case 8: if (c.col > 0) --c.col; return;
        case 13: c.col = 0; return;
        case 10: break;
        default:
            write_cell(v, c.row, c.col, ch, -1);
            host_screen_written();
            if (++c.col < v.columns) return;
            c.col = 0;
            break;
    }
    // A new line; at the bottom the whole screen moves up one row.
    if (c.row < text_rows - 1) {
        ++c.row;
    } else {
        // The cursor stays on the last row, which the scroll has blanked in attribute 7.
        scroll_cells(1, 0x07, 0, 0, text_rows - 1, v.columns - 1, false);
    }
}

void put_cell_advance(int ch, int fg, int bg) {
    // The intensity bit of a blinking foreground is dropped in this write only.
    const int attribute = fg < 16 ? text_attribute(fg, bg) : (0x80 | ((bg << 4) & 0x70) | (fg & 0x07));
    VideoState& v = video();
    CursorPosition& c = cursor(v);
    write_cell(v, c.row, c.col, ch, attribute);
    ++c.col;
    host_screen_written();
}

// Control codes are stored as characters, not obeyed. The cursor column grows past the right edge
// without changing the row; cell_offset carries such cells into the next row.
void put_text(const char* text, int fg, int bg) {
    VideoState& v = video();
    CursorPosition& c = cursor(v);
    const uint8_t attribute = text_attribute(fg, bg);
    for (const char* p = text; *p != '\0'; ++p) {
        write_cell(v, c.row, c.col, static_cast<unsigned char>(*p), attribute);
        ++c.col;
    }
    host_screen_written();
}

int put_text_at(int row, int col, int fg, int bg, const char* text) {
    set_cursor(row, col);
    put_text(text, fg, bg);
    return 0;
}

// Centres on the cursor's current row, so callers set the row first: 10 characters in 80 columns
// start at column 35. An empty text returns -1 and leaves the cursor alone. The text should fit
// the row, since a longer one gives a negative start column.
int put_text_centred(const char* text, int fg, int bg) {
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) return -1;
    VideoState& v = video();
    cursor(v).col = static_cast<int16_t>((v.columns - length) / 2);
    put_text(text, fg, bg);
    return 0;
}

// Blanks n cells forward, or backward for a negative n, wrapping between rows and stopping at
// either end of the screen; colours stay. From column 78 of an 80-column row, n = 4 clears 78 and
// 79, then 0 and 1 of the next row. The result is the number cleared, or -1 or -2 for a bad row or
// column.
int blank_cells(int row, int col, int n) {
    VideoState& v = video();
    const int width = text_width(v);
    if (row < 0 || row > text_rows - 1) return -1;
    if (col < 0 || col > width - 1) return -2;
    const int step = n < 0 ? -1 : 1;
    const int stop_row = n < 0 ? -1 : text_rows;
    const int count = n < 0 ? -n : n;
    int done = 0;
    set_cursor(row, col);
    while (done < count && row != stop_row) {
        put_chars(1, ' ');
        ++done;
        col += step;
        if (col < 0) {
            col = width - 1;
            --row;
        } else if (col >= width) {
            col = 0;
            ++row;
        }
        set_cursor(row, col);
    }
    return done;
}

// Takes any position unchecked; a write from a place outside the page is dropped later by
// cell_offset.
void set_cursor(int row, int col) {
    CursorPosition& c = cursor(video());
    c.row = static_cast<int16_t>(row);
    c.col = static_cast<int16_t>(col);
    host_screen_written();
}

void get_cursor(int* row, int* col) {
    const CursorPosition& c = cursor(video());
    *row = c.row;
    *col = c.col;
}

void cursor_right() {
    ++cursor(video()).col;
    host_screen_written();
}

// Stops at column 0 with -1 and does not go back to the row above.
int cursor_left() {
    CursorPosition& c = cursor(video());
    if (c.col == 0) return -1;
    --c.col;
    host_screen_written();
    return 0;
}

int set_cursor_shape(int hidden, int start, int end) {
    // Checked before anything is stored, so a refused shape leaves the cursor as it was.
    if (start < 0 || start > 13 || end < 0 || end > 13) return -1;
    VideoState& v = video();
    // Callers give the monochrome scan lines; a colour adapter's cell is 8 lines high.
    if (!v.monochrome_adapter && start == 12 && end == 13) {
        start = 6;
        end = 7;
    }
    // Bit 0x20 of the start line is what hides the cursor on the display hardware.
    v.cursor_start = static_cast<uint8_t>(hidden != 0 ? (start | 0x20) : (start & 0x0F));
    v.cursor_end = static_cast<uint8_t>(end);
    host_screen_written();
    return 0;
}

void get_video_state(int* mode, int* columns, int* page) {
    const VideoState& v = video();
    *mode = v.mode;
    *columns = v.columns;
    *page = v.active_page;
}

// The colours matter in text modes alone. In both cases the cursor ends at the top left.
int clear_screen(int fg, int bg) {
    VideoState& v = video();
    if (colour_graphics_mode(v.mode)) {
        bios_set_mode(v.mode);  // setting the mode again clears the graphics screen
    } else {
        scroll_cells(0, window_attribute(fg, bg), 0, 0, text_rows - 1, v.columns - 1, false);
    }
    set_cursor(0, 0);
    return 0;
}

int scroll_window(int lines, int fg, int bg, int top, int left, int bottom, int right, int down) {
    const VideoState& v = video();
    // A window of one row can be cleared but not scrolled, and more lines than the height are
    // refused. A right edge equal to the column count passes and is cut below: 80 becomes 79 on an
    // 80-column screen, while 81 gives -1.
    if (v.columns < left || v.columns < right || bottom - top + 1 < lines || lines < 0 || top < 0 ||
        left > text_columns - 1 || bottom > text_rows - 1 || right < 0 || bottom < top || bottom < 0 || left < 0 ||
        right < left || (top == bottom && lines != 0))
        return -1;
    if (right > v.columns - 1) right = v.columns - 1;
    scroll_cells(lines, window_attribute(fg, bg), top, left, bottom, right, down != 0);
    return 0;
}

// Takes top, bottom, left, right, an order that differs from open_box. A box without an inner
// column, or with top not above bottom, is not drawn; an unknown style uses style 0. The inside is
// left as it was.
void draw_box(int top, int bottom, int left, int right, int style, int fg, int bg, int title_fg,
              const char* title) {
    const int h = right - left - 1;
    if (h <= 0 || top >= bottom) return;
    const uint8_t* s = box_styles[(style >= 0 && style < 6) ? style : 0];
    set_cursor(top, left);
    put_cells(1, s[2], fg, bg);
    set_cursor(top, right);
    put_cells(1, s[3], fg, bg);
    set_cursor(top, left + 1);
    put_cells(h, s[0], fg, bg);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        set_cursor(row, left);
        put_cells(1, s[1], fg, bg);
        set_cursor(row, right);
        put_cells(1, s[1], fg, bg);
    }
    set_cursor(bottom, left);
    put_cells(1, s[5], fg, bg);
    set_cursor(bottom, right);
    put_cells(1, s[4], fg, bg);
    set_cursor(bottom, left + 1);
    put_cells(h, s[0], fg, bg);
    // A title starting with '&' counts as none. Titles go over the finished top edge: in a box
    // from column 10 to 50, 7 characters start at 10 + 20 - 3 = 27.
    if (title != nullptr && title[0] != '\0' && title[0] != '&') {
        const int length = static_cast<int>(std::strlen(title));
        put_text_at(top, left + (right - left) / 2 - length / 2, title_fg, bg, title);
    }
}

// Hides the cursor and leaves it hidden, so the caller must show it again.
int open_box(int left, int top, int right, int bottom, int style, int fg, int bg, int title_fg,
             const char* title) {
    set_cursor_shape(1, 0, 0);
    const int half = (right - left) / 2;
    // Blanks pairs of columns from the middle outwards. For columns 10 to 30, half is 10: step 0
    // blanks 20 and 21, and step 8 blanks 12, 13, 28 and 29. The frame is drawn afterwards because
    // it covers the edges.
    for (int s = 0; s <= half - 1; s += open_step) {
        for (int row = top; row <= bottom; ++row) {
            set_cursor(row, left + half - s);
            put_cells(2, ' ', fg, bg);
            set_cursor(row, right - half + s);
            put_cells(2, ' ', fg, bg);
        }
    }
    draw_box(top, bottom, left, right, style, fg, bg, title_fg, title);
    // Clears the inside within the frame. A box with no row between its edges makes this call
    // return -1, although the frame has been drawn.
    return scroll_window(0, fg, bg, top + 1, left + 1, bottom - 1, right - 1, 1);
}

// The width is the distance between the two joints, so width + 1 cells are written. To meet both
// sides of a box, pass its left column and right minus left.
void draw_divider(int row, int col, int width, int fg, int bg) {
    set_cursor(row, col);
    put_cells(1, 195, fg, bg);
    set_cursor(row, col + 1);
    put_cells(width - 1, 196, fg, bg);
    set_cursor(row, col + width);
    put_cells(1, 180, fg, bg);
}

// The buffer needs two bytes a cell: 3 rows of 10 columns take 60 bytes. Restore with the same
// rectangle.
int save_rect(int top, int left, int bottom, int right, uint8_t* buffer) {
    return copy_rect(top, left, bottom, right, buffer, nullptr, false);
}

int restore_rect(int top, int left, int bottom, int right, const uint8_t* buffer) {
    return copy_rect(top, left, bottom, right, nullptr, buffer, true);
}

int key_waiting() { return host_key_waiting(); }

int read_key(int* code) {
    const KeyEvent k = host_read_key();
    *code = k.code;
    return k.extended;
}

int flush_keys() {
    host_flush_keys();
    return 0;
}

void tone(int freq_hz, int duration_ticks) { host_tone(freq_hz, duration_ticks); }

void beep() { tone(500, 4); }

int show_notice(const char* text, int fg, int bg) {
    // The text broken into lines that fit, from its start; the last line goes on the
    // message row and the others above it.
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (!rest.empty() && static_cast<int>(lines.size()) < notice_rows) {
        size_t take = rest.size();
        if (take > static_cast<size_t>(text_columns)) {
            // Looks at one character more than a line holds, so a blank straight after a full line
            // still counts as a break and no word is cut there.
            const size_t blank = rest.substr(0, static_cast<size_t>(text_columns) + 1).rfind(' ');
            take = blank == std::string_view::npos || blank == 0 ? static_cast<size_t>(text_columns) : blank;
        }
        lines.emplace_back(rest.substr(0, take));
        rest.remove_prefix(take);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    // An empty text still gets one line, so the message row is cleared.
    if (lines.empty()) lines.emplace_back();
    // Two lines go on message_row - 1 and message_row. Text beyond notice_rows lines is left out.
    const int first_row = message_row - static_cast<int>(lines.size()) + 1;
    for (size_t k = 0; k < lines.size(); ++k) {
        const int row = first_row + static_cast<int>(k);
        std::string& line = lines[k];
        if (line.size() > static_cast<size_t>(text_columns)) line.resize(static_cast<size_t>(text_columns));
        set_cursor(row, 0);
        // The whole row is blanked first, so nothing of an earlier text shows beside a shorter
        // line.
        put_cells(text_columns, ' ', fg, bg);
        if (line.size() == static_cast<size_t>(text_columns)) {
            put_text_at(row, 0, fg, bg, line.c_str());
        } else if (!line.empty()) {
            set_cursor(row, 0);
            put_text_centred(line.c_str(), fg, bg);
        }
    }
    host_present();
    return static_cast<int>(lines.size());
}

int notice_and_wait(const char* text, int fg, int bg) {
    const int rows = show_notice(text, fg, bg);
    beep();
    // Keys typed before the notice appeared are thrown away, so they cannot dismiss it unread. The
    // number of rows used is returned, which tells the caller how much of the screen was covered.
    flush_keys();
    int code = 0;
    (void)read_key(&code);
    return rows;
}
