// The character screen: cells with colour attributes on the active text page, the
// cursor, window clearing and scrolling, framed boxes, saved rectangles.
//
// The grid is 25 rows by 80 columns (text_rows by text_columns; 40 columns in video modes
// 0 and 1); row 24, message_row, is the message line.  Every writing operation takes a foreground fg (0 to 15, or 16 to 31 for the
// same colour blinking) and a background bg (0 to 7).  Refused arguments give the
// negative results listed with each operation; callers may ignore them.
#pragma once

#include "common/host/pc_keys.h"

#include <cstdint>

// The row of the prompts and messages: the last row of the screen.
constexpr int message_row = 24;

// Attribute byte of a colour pair: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
uint8_t text_attribute(int fg, int bg);
// The attribute the window clearing operations use: bg * 16 + fg, or with fg 16 and
// above (bg * 16 + fg - 16) | 0x80; bg is not masked.
uint8_t window_attribute(int fg, int bg);

// Cell output at the cursor.
void put_cells(int count, int ch, int fg, int bg);
void put_chars(int count, int ch);
void put_char_teletype(int ch, int colour);
void put_cell_advance(int ch, int fg, int bg);
void put_text(const char* text, int fg, int bg);
int put_text_at(int row, int col, int fg, int bg, const char* text);
int put_text_centred(const char* text, int fg, int bg);
int blank_cells(int row, int col, int n);

// The cursor.
void set_cursor(int row, int col);
void get_cursor(int* row, int* col);
void cursor_right();
int cursor_left();
int set_cursor_shape(int hidden, int start, int end);
void get_video_state(int* mode, int* columns, int* page);

// Windows and boxes.
int clear_screen(int fg, int bg);
int scroll_window(int lines, int fg, int bg, int top, int left, int bottom, int right, int down);
void draw_box(int top, int bottom, int left, int right, int style, int fg, int bg, int title_fg,
              const char* title);
int open_box(int left, int top, int right, int bottom, int style, int fg, int bg, int title_fg,
             const char* title);
void draw_divider(int row, int col, int width, int fg, int bg);

// Saved rectangles: (bottom - top + 1) x (right - left + 1) cells of two bytes
// (character, attribute), rows from the top, each from its left column.
int save_rect(int top, int left, int bottom, int right, uint8_t* buffer);
int restore_rect(int top, int left, int bottom, int right, const uint8_t* buffer);
// Bytes a saved rectangle needs.
inline int rect_bytes(int top, int left, int bottom, int right) {
    const int rows = bottom - top + 1, cols = right - left + 1;
    return rows > 0 && cols > 0 ? rows * cols * 2 : 0;
}

// The keyboard and the speaker.
int key_waiting();
int read_key(int* code);
int flush_keys();
void tone(int freq_hz, int duration_ticks);
void beep();

// A notice on the message line that waits for the user: the line cleared in fg on bg,
// the text centred on it, a beep, the keys typed before it dropped, then the next key
// read.  A text wider than the line is broken at its last blank that fits and goes on
// over the rows above, up to notice_rows in all, each cleared and centred the same way
// (a word wider than the line is broken at the line's end; what does not fit in
// notice_rows is left out).  The rows are left as they are; the number of rows used is
// the result.
constexpr int notice_rows = 3;
int notice_and_wait(const char* text, int fg, int bg);
// The same notice without the beep and the wait (a wait the program is making anyway),
// shown at once.
int show_notice(const char* text, int fg, int bg);

// Key codes the system acts on (with extended 1 unless noted), from the PC key table.
constexpr int key_break = pc_key(pc::ctrl_break).code;
constexpr int key_f1 = pc_key(pc::f1).code;
constexpr int key_home = pc_key(pc::home).code;
constexpr int key_up = pc_key(pc::up).code;
constexpr int key_pgup = pc_key(pc::pgup).code;
constexpr int key_left = pc_key(pc::left).code;
constexpr int key_right = pc_key(pc::right).code;
constexpr int key_end = pc_key(pc::end).code;
constexpr int key_down = pc_key(pc::down).code;
constexpr int key_pgdn = pc_key(pc::pgdn).code;
constexpr int key_ins = pc_key(pc::ins).code;
constexpr int key_del = pc_key(pc::del).code;
constexpr int key_ctrl_left = pc_key(pc::ctrl_left).code;
constexpr int key_ctrl_right = pc_key(pc::ctrl_right).code;
constexpr int key_ctrl_end = pc_key(pc::ctrl_end).code;
constexpr int key_ctrl_pgdn = pc_key(pc::ctrl_pgdn).code;
constexpr int key_ctrl_home = pc_key(pc::ctrl_home).code;
constexpr int key_ctrl_pgup = pc_key(pc::ctrl_pgup).code;
// Character keys (extended 0).
constexpr int key_ctrl_d = pc_key(pc::ctrl_d).code;
constexpr int key_backspace = pc_key(pc::backspace).code;
constexpr int key_ctrl_enter = pc_key(pc::ctrl_enter).code;
constexpr int key_ctrl_k = pc_key(pc::ctrl_k).code;
constexpr int key_enter = pc_key(pc::enter).code;
constexpr int key_esc = pc_key(pc::esc).code;
constexpr int key_plus = '+';  // a character key: the key is its character
constexpr int key_ctrl_backspace = pc_key(pc::ctrl_backspace).code;
