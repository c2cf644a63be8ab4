// The system parameter file "SYSPARMS.IDX": one 512-byte block in the current directory.
//
//   OFFSET SIZE DESCRIPTION
//   0      14   data_path: directory of the market data files (text)
//   14     3    graphics_board: "HER", "CGA", "EGA", "MCA", "VGA" or empty
//   17     3    printer_code: "P24", "HPD", "HPL", "OTH" or empty
//   20     4    com_port: "COM1", "COM2" or empty
//   24     4    baud_rate: "300", "1200", "2400" or empty
//   28     14   phone_number: local network phone number
//   42     6    dialdata_user_id
//   48     6    dialdata_password          (a password: never shown or printed)
//   54     2    dialdata_charge_code
//   56     10   dowjones_password          (a password: never shown or printed)
//   66     1    network_code: "A", "C", "E", "F", "G" or empty
//   67     1    colour_flag: "Y", "N", "y", "n"
//   68     1    holiday_flag: "Y", "N", "y", "n"
//   69     79   not used; kept as read
//   148    2    created_day: day number the file was made (kept by every save)
//   150    60   colour scheme: 30 unsigned words, in ColourScheme order
//   210    2    init_mark: always 253
//   212    20   holiday table: 10 signed words, day numbers (<= 0: no date)
//   232    280  not used; kept as read
//
// Texts are NUL-padded; a text as long as its field has no NUL.  This is the file's codec
// and its plain reads and writes; the loading step that every program runs at start,
// with its outdated-holiday warning, sits above it (common/help/parameter_loader.h).
// The codec is pure: decode_parameters builds a record from a block and changes nothing
// else, encode_parameters writes a record into a block and nothing else.  Only the
// set-up program writes the file, always into the block it read, so bytes the layout
// does not describe survive every save.
#pragma once

#include "common/files/block_file.h"
#include "common/files/calendar.h"

#include <array>
#include <cstdint>
#include <string>

// Thirty colour numbers used in pairs by role (foreground 0 to 15, background 0 to 7).
struct ColourScheme {
    uint16_t screen_fg, screen_bg;
    uint16_t menu_text_fg, menu_text_bg, menu_bold_fg, menu_bold_bg, menu_border_fg, menu_border_bg,
        menu_title_fg;
    uint16_t text_fg, text_bg, text_bold_fg, text_bold_bg, text_border_fg, text_border_bg, text_title_fg;
    uint16_t help_text_fg, help_text_bg, help_bold_fg, help_bold_bg, help_border_fg, help_border_bg;
    uint16_t plot_data, plot_selection, plot_price, plot_close, plot_ranges, plot_bands, plot_within,
        plot_outside;
    friend bool operator==(const ColourScheme&, const ColourScheme&) = default;
};
static_assert(sizeof(ColourScheme) == 60, "thirty words, as in the file");

constexpr int colour_word_count = 30;
// Word k of the scheme, in file order.
uint16_t& colour_word(ColourScheme& scheme, int k);
uint16_t colour_word(const ColourScheme& scheme, int k);

extern const ColourScheme colour_defaults;
extern const ColourScheme mono_defaults;

// Everything the file holds, by name, as it holds it: the thirteen texts without their
// NUL padding (data_path as written, without the backslash data_directory adds), then
// the words.  A default-made record is what a missing file leaves: empty texts and
// every word 0.
struct SystemParameters {
    std::string data_path;
    std::string graphics_board;
    std::string printer_code;
    std::string com_port;
    std::string baud_rate;
    std::string phone_number;
    std::string dialdata_user_id;
    std::string dialdata_password;
    std::string dialdata_charge_code;
    std::string dowjones_password;
    std::string network_code;
    std::string colour_flag;
    std::string holiday_flag;
    int16_t created_day = 0;  // read; a save keeps the file's own (see encode_parameters)
    ColourScheme colour_scheme{};
    uint16_t init_mark = 0;
    HolidayTable holidays{};
    friend bool operator==(const SystemParameters&, const SystemParameters&) = default;
};

// The thirteen text fields in file order, numbered 1 to 13 (index 0 to 12): where each
// starts and which member holds it.  The codec and the set-up screen read this table.
constexpr int parameter_text_count = 13;
constexpr int parameter_field_start[parameter_text_count + 1] = {0, 14, 17, 20, 24, 28, 42, 48, 54, 56, 66, 67, 68, 69};
inline int parameter_field_width(int k) { return parameter_field_start[k + 1] - parameter_field_start[k]; }
constexpr std::string SystemParameters::* parameter_texts[parameter_text_count] = {
    &SystemParameters::data_path,         &SystemParameters::graphics_board,
    &SystemParameters::printer_code,      &SystemParameters::com_port,
    &SystemParameters::baud_rate,         &SystemParameters::phone_number,
    &SystemParameters::dialdata_user_id,  &SystemParameters::dialdata_password,
    &SystemParameters::dialdata_charge_code, &SystemParameters::dowjones_password,
    &SystemParameters::network_code,      &SystemParameters::colour_flag,
    &SystemParameters::holiday_flag,
};

// The thirteen texts as one array, in file order (the set-up screen edits them so).
using ParameterStrings = std::array<std::string, parameter_text_count>;
ParameterStrings parameter_strings(const SystemParameters& p);
void set_parameter_strings(SystemParameters& p, const ParameterStrings& strings);

constexpr int created_day_offset = 148;
constexpr int colour_scheme_offset = 150;
constexpr int init_mark_offset = 210;
constexpr int holiday_table_offset = 212;
constexpr uint16_t init_mark_value = 253;  // the mark of a sound file, which every save writes

// The codec.  decode_parameters reads every field of the layout from the block;
// encode_parameters writes every field of the record into it but created_day, which the
// layout keeps through every save (only default_parameter_block, which makes a file,
// writes it), and leaves the bytes the layout does not describe (69 to 147, 232 to 511)
// as they are.
SystemParameters decode_parameters(const Block& block);
void encode_parameters(const SystemParameters& p, Block& block);

// The values the programs derive from the texts.
//   data_directory  data_path ending in a backslash (an empty one is "\"): every data
//                   file's name is appended to it
//   com_port_index  the fourth character of com_port less '1' (0 for COM1, 1 for COM2;
//                   0 for a shorter text)
//   baud            the decimal value at the start of baud_rate
//   logon_string    user id, blank, password, blank, charge code
//   network_index   the network code letter less 'A' (0 when that is negative or empty)
std::string data_directory(const SystemParameters& p);
int16_t com_port_index(const SystemParameters& p);
int16_t baud(const SystemParameters& p);
std::string logon_string(const SystemParameters& p);
int16_t network_index(const SystemParameters& p);

// Reads block 1 of "SYSPARMS.IDX" into the block (the bytes past a short file's end
// stay as they were): the bytes read (1 to 512), 0 when the file holds nothing, or a
// negative DOS error when it cannot be opened.
[[nodiscard]] long read_parameter_block(Block& block);
// Writes the block over block 1 of an existing "SYSPARMS.IDX"; 0, -1 when the file
// cannot be opened, -2 when it cannot be written, -3 when its owner may not write it
// (by its mode, so for root too).  The file is never created here; one that others
// could read is narrowed to its owner (it holds two passwords), and its permissions are
// never widened.  The file is replaced whole (a new file renamed over it), so a save cut
// short leaves it as it was; a longer file than its block, which the system never makes,
// keeps what lies beyond, unread, and has its block written in place in one write.  The
// caller holds the file's write lock (host_lock_file), which passes to the new file.
[[nodiscard]] int save_parameter_block(const Block& block);
constexpr int parameter_file_missing = -1;
constexpr int parameter_file_unwritable = -2;
constexpr int parameter_file_read_only = -3;
// True when the holiday table needs this year's dates: Christmas before today, or no
// New Year's Day.
bool holidays_outdated(const HolidayTable& holidays, int16_t today);

// The parameters of a newly created file, and their block: the current drive's
// "X:\QOR\DATA", the board text of the board code, the default printer, port and flags,
// today as created_day, the colour scheme chosen from the display, the init mark and
// the 1990 holidays (built as date texts in the program's date format).
SystemParameters default_parameters(int drive, int board, int mode, int colour, int16_t today);
Block default_parameter_block(int drive, int board, int mode, int colour, int16_t today);
