/*
 * Converts the program's parameters between SYSPARMS.IDX's one block and a SystemParameters in
 * memory, and builds the defaults. A load runs read_parameter_block and then decode_parameters; a
 * save runs encode_parameters and then save_parameter_block. Texts and colours are reached by
 * number through member-pointer tables, so decoding, encoding and access by number share one
 * order. The small helpers turn parameter texts into the paths and numbers used elsewhere.
 */
#include "common/files/system_parameters.h"

#include "common/files/calendar.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"

#include <cstddef>

namespace {

// The position in this list is the word's place in the file: entry k is stored at
// colour_scheme_offset + 2 * k, so plot_data, entry 22, lies 44 bytes in. Reordering entries would
// give the colours of existing files to other members.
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

// These braces fill the members in the order ColourScheme declares them, not through
// colour_members, so a change to that declaration moves the colours here too.
const ColourScheme colour_defaults = {7, 0, 7, 0, 15, 4, 2, 0, 15, 15, 0, 15, 4, 2, 0,
                                      15, 14, 0, 14, 4, 15, 4, 15, 12, 12, 15, 7, 14, 2, 15};
const ColourScheme mono_defaults = {7, 0, 7, 0, 0, 7, 7, 0, 15, 7, 0, 0, 7, 7, 0,
                                    15, 7, 0, 0, 7, 0, 7, 15, 15, 7, 15, 7, 7, 7, 15};

// k must be 0 to colour_word_count - 1; it is not checked.
uint16_t& colour_word(ColourScheme& scheme, int k) { return scheme.*colour_members[k]; }
uint16_t colour_word(const ColourScheme& scheme, int k) { return scheme.*colour_members[k]; }

ParameterStrings parameter_strings(const SystemParameters& p) {
    ParameterStrings strings;
    for (int k = 0; k < parameter_text_count; ++k) strings[static_cast<size_t>(k)] = p.*parameter_texts[k];
    return strings;
}

void set_parameter_strings(SystemParameters& p, const ParameterStrings& strings) {
    for (int k = 0; k < parameter_text_count; ++k) p.*parameter_texts[k] = strings[static_cast<size_t>(k)];
}

// Takes the texts, words and holidays as they stand; init_mark is handed on unchecked, so judging
// it is left to the caller.
SystemParameters decode_parameters(const Block& block) {
    SystemParameters p;
    for (int k = 0; k < parameter_text_count; ++k)
        p.*parameter_texts[k] = get_text(block, parameter_field_start[k], parameter_field_width(k));
    p.created_day = get_signed_word(block, created_day_offset);
    for (int k = 0; k < colour_word_count; ++k)
        colour_word(p.colour_scheme, k) = get_unsigned_word(block, colour_scheme_offset + 2 * k);
    p.init_mark = get_unsigned_word(block, init_mark_offset);
    for (size_t k = 0; k < p.holidays.day.size(); ++k)
        p.holidays.day[k] = get_signed_word(block, holiday_table_offset + 2 * static_cast<int>(k));
    return p;
}

// created_day is left out on purpose: the block keeps the bytes it had there, so encoding over a
// block read from the file preserves its creation day. A new block needs that word put in
// separately, as default_parameter_block does.
void encode_parameters(const SystemParameters& p, Block& block) {
    for (int k = 0; k < parameter_text_count; ++k)
        put_text_field(block, parameter_field_start[k], parameter_field_width(k), p.*parameter_texts[k]);
    // The cast to a signed word is for put_word's sake; decoding reads the word as unsigned, so
    // values above 32767 come back unchanged.
    for (int k = 0; k < colour_word_count; ++k)
        put_word(block, colour_scheme_offset + 2 * k, static_cast<int16_t>(colour_word(p.colour_scheme, k)));
    put_word(block, init_mark_offset, static_cast<int16_t>(p.init_mark));
    for (size_t k = 0; k < p.holidays.day.size(); ++k)
        put_word(block, holiday_table_offset + 2 * static_cast<int>(k), p.holidays.day[k]);
}

// Gives a path to which a file name can be appended directly: "C:\QOR\DATA" gains a backslash, one
// already ending in it stays, and an empty path becomes "\".
std::string data_directory(const SystemParameters& p) {
    std::string path = p.data_path;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

// "COM1" gives 0 and "COM2" gives 1; a text too short to hold a number also gives 0, the same as
// "COM1".
int16_t com_port_index(const SystemParameters& p) {
    // The port number is the fourth character of "COM1"/"COM2"; a shorter text has none.
    return p.com_port.size() >= 4 ? static_cast<int16_t>(p.com_port[3] - '1') : int16_t{0};
}

// The result is a signed word, so the rate in the text must not exceed 32767.
int16_t baud(const SystemParameters& p) { return static_cast<int16_t>(decimal_value(p.baud_rate.c_str())); }

// An empty part still leaves its separating space, so the parts keep their positions.
std::string logon_string(const SystemParameters& p) {
    return p.dialdata_user_id + " " + p.dialdata_password + " " + p.dialdata_charge_code;
}

// 'A' gives 0 and the default "E" gives 4; an empty code, or a character below 'A', gives 0.
int16_t network_index(const SystemParameters& p) {
    const int network = p.network_code.empty() ? 0 : p.network_code[0] - 'A';
    return static_cast<int16_t>(network < 0 ? 0 : network);
}

// A negative result is that of the failed open, while a failed read becomes 0, so a caller can
// tell the two apart. Otherwise it is what read_block returned.
long read_parameter_block(Block& block) {
    // Reading needs no more: a parameter file the user may only read still loads.
    const int handle = dos_open("SYSPARMS.IDX", dos_read_only);
    if (handle < 0) return handle;
    const long got = read_block(handle, 1, block);
    (void)dos_close(handle);
    return got < 0 ? 0 : got;
}

int save_parameter_block(const Block& block) {
    // The file is never created here.  Its block is replaced (what lies beyond it stays,
    // unread), for its owner only, so that a save cut short leaves the parameters as
    // they were.
    const int handle = dos_open("SYSPARMS.IDX", dos_read_only);
    if (handle < 0) return parameter_file_missing;
    (void)dos_close(handle);
    const int saved = dos_replace_start("SYSPARMS.IDX", block.data(), block_bytes, true);
    if (saved == 0) return 0;
    return saved == dos_write_protected ? parameter_file_read_only : parameter_file_unwritable;
}

// Relies on the table being in ascending order, with the year's last holiday in day[7]. That
// holiday itself still counts as current; the table is outdated from the day after. A zero first
// entry means no holidays are entered.
bool holidays_outdated(const HolidayTable& holidays, int16_t today) {
    return holidays.day[7] < today || holidays.day[0] == 0;
}

// drive counts from 1, so 3 gives "C:\QOR\DATA". A board number without a case leaves
// graphics_board as SystemParameters initialises it.
SystemParameters default_parameters(int drive, int board, int mode, int colour, int16_t today) {
    SystemParameters p;
    p.data_path = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\QOR\\DATA";
    switch (board) {
        case 1: p.graphics_board = "HER"; break;
        case 2: p.graphics_board = "CGA"; break;
        case 3: p.graphics_board = "EGA"; break;
        case 5: p.graphics_board = "VGA"; break;
        default: break;
    }
    p.printer_code = "OTH";
    p.com_port = "COM1";
    p.baud_rate = "1200";
    p.network_code = "E";
    p.colour_flag = "N";
    p.holiday_flag = "N";
    p.created_day = today;

    p.colour_scheme = mono_defaults;
    // Colours need both mode 3 and the colour argument at 1; any other combination keeps the
    // monochrome scheme set above.
    if (mode == 3 && colour == 1) {
        p.colour_scheme = colour_defaults;
        if (board != 3 && board != 5) {
            // Without an EGA or VGA the plots keep the black and white plot colours.
            p.colour_scheme.plot_selection = mono_defaults.plot_selection;
            p.colour_scheme.plot_price = mono_defaults.plot_price;
            p.colour_scheme.plot_bands = mono_defaults.plot_bands;
            p.colour_scheme.plot_within = mono_defaults.plot_within;
        }
    }
    p.init_mark = init_mark_value;

    // The named holidays of 1990, built as date texts in the date format's order.
    static constexpr const char* months[8] = {"01", "02", "04", "05", "07", "09", "11", "12"};
    static constexpr const char* days[8] = {"01", "19", "13", "28", "04", "03", "22", "25"};
    // The first three characters give the order of the parts and the fourth the separator: with
    // "MDY/" the second holiday becomes "02/19/90". The text must follow this format because
    // date_to_day reads it back.
    const char* format = program().date_format;
    for (size_t k = 0; k < 8; ++k) {
        std::string text;
        for (int part = 0; part < 3; ++part) {
            if (part > 0) text += format[3];
            switch (format[part]) {
                case 'M': text += months[k]; break;
                case 'D': text += days[k]; break;
                default: text += "90"; break;
            }
        }
        p.holidays.day[k] = date_to_day(text.c_str());
    }
    return p;
}

// Starts from a zeroed block, so bytes that no field covers are zero in a new file.
Block default_parameter_block(int drive, int board, int mode, int colour, int16_t today) {
    const SystemParameters p = default_parameters(drive, board, mode, colour, today);
    Block block{};
    encode_parameters(p, block);
    put_word(block, created_day_offset, p.created_day);  // the one write of created_day
    return block;
}
