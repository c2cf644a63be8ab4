#include "common/files/system_parameters.h"

#include "common/files/calendar.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"

#include <cstddef>
#include <vector>

namespace {

constexpr uint16_t ColourScheme::*colour_members[colour_word_count] = {
    &ColourScheme::screen_fg,      &ColourScheme::screen_bg,      &ColourScheme::menu_text_fg,
    &ColourScheme::menu_text_bg,   &ColourScheme::menu_bold_fg,   &ColourScheme::menu_bold_bg,
    &ColourScheme::menu_border_fg, &ColourScheme::menu_border_bg, &ColourScheme::menu_title_fg,
    &ColourScheme::text_fg,        &ColourScheme::text_bg,        &ColourScheme::text_bold_fg,
    &ColourScheme::text_bold_bg,   &ColourScheme::text_border_fg, &ColourScheme::text_border_bg,
    &ColourScheme::text_title_fg,  &ColourScheme::help_text_fg,   &ColourScheme::help_text_bg,
    &ColourScheme::help_bold_fg,   &ColourScheme::help_bold_bg,   &ColourScheme::help_border_fg,
    &ColourScheme::help_border_bg, &ColourScheme::plot_data,      &ColourScheme::plot_selection,
    &ColourScheme::plot_price,     &ColourScheme::plot_close,     &ColourScheme::plot_ranges,
    &ColourScheme::plot_bands,     &ColourScheme::plot_within,    &ColourScheme::plot_outside,
};

}  // namespace

const ColourScheme colour_defaults = {7, 0, 7, 0, 15, 4, 2, 0, 15, 15, 0, 15, 4, 2, 0,
                                      15, 14, 0, 14, 4, 15, 4, 15, 12, 12, 15, 7, 14, 2, 15};
const ColourScheme mono_defaults = {7, 0, 7, 0, 0, 7, 7, 0, 15, 7, 0, 0, 7, 7, 0,
                                    15, 7, 0, 0, 7, 0, 7, 15, 15, 7, 15, 7, 7, 7, 15};

ColourScheme colour_scheme{};
HolidayTable holiday_table{};
uint16_t init_mark = 0;

std::string data_path;
std::string graphics_board;
std::string printer_code;
int16_t com_port_index = 0;
int16_t baud = 0;
std::string phone_number;
std::string logon_string;
std::string dowjones_password;
int16_t network_index = 0;
std::string colour_flag;
std::string holiday_flag;

uint16_t& colour_word(ColourScheme& scheme, int k) { return scheme.*colour_members[k]; }
uint16_t colour_word(const ColourScheme& scheme, int k) { return scheme.*colour_members[k]; }

void decode_parameter_block(const Block& block, ParameterStrings& strings, bool with_strings) {
    if (with_strings) {
        for (int k = 0; k < 13; ++k)
            strings[static_cast<size_t>(k)] = get_text(block, parameter_field_start[k], parameter_field_width(k));
    }
    for (int k = 0; k < colour_word_count; ++k)
        colour_word(colour_scheme, k) = get_unsigned_word(block, colour_scheme_offset + 2 * k);
    init_mark = get_unsigned_word(block, init_mark_offset);
    for (size_t k = 0; k < holiday_table.day.size(); ++k)
        holiday_table.day[k] = get_signed_word(block, holiday_table_offset + 2 * static_cast<int>(k));
}

void apply_parameters(const ParameterStrings& s) {
    data_path = s[0];
    if (data_path.empty() || data_path.back() != '\\') data_path += '\\';
    graphics_board = s[1];
    printer_code = s[2];
    // The port number is the fourth character of "COM1"/"COM2"; a shorter text has none.
    com_port_index = s[3].size() >= 4 ? static_cast<int16_t>(s[3][3] - '1') : int16_t{0};
    baud = static_cast<int16_t>(decimal_value(s[4].c_str()));
    phone_number = s[5];
    logon_string = s[6] + " " + s[7] + " " + s[8];
    dowjones_password = s[9];
    const int network = s[10].empty() ? 0 : s[10][0] - 'A';
    network_index = static_cast<int16_t>(network < 0 ? 0 : network);
    colour_flag = s[11];
    holiday_flag = s[12];
}

void encode_parameter_block(Block& block, const ParameterStrings& strings) {
    for (int k = 0; k < 13; ++k)
        put_text_field(block, parameter_field_start[k], parameter_field_width(k), strings[static_cast<size_t>(k)]);
    for (int k = 0; k < colour_word_count; ++k)
        put_word(block, colour_scheme_offset + 2 * k, static_cast<int16_t>(colour_word(colour_scheme, k)));
    put_word(block, init_mark_offset, static_cast<int16_t>(init_mark_value));
    for (size_t k = 0; k < holiday_table.day.size(); ++k)
        put_word(block, holiday_table_offset + 2 * static_cast<int>(k), holiday_table.day[k]);
}

long read_parameter_block(Block& block) {
    // Reading needs no more: a parameter file the user may only read still loads.
    const int handle = dos_open("SYSPARMS.IDX", dos_read_only);
    if (handle < 0) return handle;
    const long got = read_block(handle, 1, block);
    (void)dos_close(handle);
    return got < 0 ? 0 : got;
}

int save_parameter_block(const Block& block) {
    // The file is never created here; what it holds after its block stays.  It is
    // replaced whole (a new file renamed over it), for its owner only, so a save that is
    // cut short leaves the parameters as they were.
    const int handle = dos_open("SYSPARMS.IDX", dos_read_only);
    if (handle < 0) return parameter_file_missing;
    std::vector<uint8_t> bytes(block.begin(), block.end());
    const long size = dos_file_size(handle);
    bool read = true;
    if (size > block_bytes) {
        bytes.resize(static_cast<size_t>(size));
        read = dos_read_at(handle, block_bytes, bytes.data() + block_bytes, size - block_bytes) == size - block_bytes;
    }
    (void)dos_close(handle);
    if (!read) return parameter_file_unwritable;
    return dos_replace_file("SYSPARMS.IDX", bytes.data(), static_cast<long>(bytes.size()), true) == 0
               ? 0
               : parameter_file_unwritable;
}

bool holidays_outdated(int16_t today) {
    return holiday_table.day[7] < today || holiday_table.day[0] == 0;
}

Block default_parameter_block(int drive, int board, int mode, int colour, int16_t today) {
    Block block{};
    ParameterStrings strings;
    strings[0] = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\QOR\\DATA";
    switch (board) {
        case 1: strings[1] = "HER"; break;
        case 2: strings[1] = "CGA"; break;
        case 3: strings[1] = "EGA"; break;
        case 5: strings[1] = "VGA"; break;
        default: break;
    }
    strings[2] = "OTH";
    strings[3] = "COM1";
    strings[4] = "1200";
    strings[10] = "E";
    strings[11] = "N";
    strings[12] = "N";
    for (int k = 0; k < 13; ++k)
        put_text_field(block, parameter_field_start[k], parameter_field_width(k), strings[static_cast<size_t>(k)]);
    put_word(block, created_day_offset, today);

    ColourScheme scheme = mono_defaults;
    if (mode == 3 && colour == 1) {
        scheme = colour_defaults;
        if (board != 3 && board != 5) {
            // Without an EGA or VGA the plots keep the black and white plot colours.
            scheme.plot_selection = mono_defaults.plot_selection;
            scheme.plot_price = mono_defaults.plot_price;
            scheme.plot_bands = mono_defaults.plot_bands;
            scheme.plot_within = mono_defaults.plot_within;
        }
    }
    for (int k = 0; k < colour_word_count; ++k)
        put_word(block, colour_scheme_offset + 2 * k, static_cast<int16_t>(colour_word(scheme, k)));
    put_word(block, init_mark_offset, static_cast<int16_t>(init_mark_value));

    // The named holidays of 1990, built as date texts in the date format's order.
    static constexpr const char* months[8] = {"01", "02", "04", "05", "07", "09", "11", "12"};
    static constexpr const char* days[8] = {"01", "19", "13", "28", "04", "03", "22", "25"};
    for (int k = 0; k < 8; ++k) {
        std::string text;
        for (int part = 0; part < 3; ++part) {
            if (part > 0) text += date_format[3];
            switch (date_format[part]) {
                case 'M': text += months[k]; break;
                case 'D': text += days[k]; break;
                default: text += "90"; break;
            }
        }
        put_word(block, holiday_table_offset + 2 * k, date_to_day(text.c_str()));
    }
    return block;
}

void reset_system_parameters() {
    colour_scheme = ColourScheme{};
    holiday_table = HolidayTable{};
    init_mark = 0;
    data_path.clear();
    graphics_board.clear();
    printer_code.clear();
    com_port_index = 0;
    baud = 0;
    phone_number.clear();
    logon_string.clear();
    dowjones_password.clear();
    network_index = 0;
    colour_flag.clear();
    holiday_flag.clear();
}
