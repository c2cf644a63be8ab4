/*
 * Accepts or refuses the start arguments, then runs a single job on SYSPARMS.IDX: the
 * initialisation or one of the edit screens. The jobs share program(): the start arguments supply
 * its board, text mode and colour flag, and its parameters hold the decoded file that the screens
 * change in place. Each job here takes the parameter lock before it reads the file, so what it
 * decodes cannot be overtaken by another writer that respects the lock.
 */
#include "setup/setup_main.h"

#include "common/command_line.h"
#include "common/files/calendar.h"
#include "common/forms/colour_roles.h"
#include "common/help/help_viewer.h"
#include "common/help/parameter_loader.h"
#include "common/host/dos_files.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "setup/colour_screen.h"
#include "setup/form_steps.h"
#include "setup/holiday_screen.h"
#include "setup/parameter_screen.h"

#include <cstdio>
#include <string>

void create_default_parameters() {
    // The whole initialisation, the parameter screen it may end in included, holds the
    // file's write lock.
    if (!take_parameter_lock(FileWriter::initialisation)) return;
    const int16_t today = today_day_number();
    use_library_help();
    bool accepted = false;
    {
        Block block{};
        // Zero or a negative result leaves accepted false, so an empty file and a failed read both
        // lead to a new file.
        const long got = read_parameter_block(block);
        if (got > 0) {
            program().parameters = decode_parameters(block);
            (void)warn_if_holidays_outdated(today);
            // The mark alone decides whether a file that was read is kept.
            accepted = program().parameters.init_mark == init_mark_value;
        }
    }
    if (!accepted) {
        // A file that holds nothing, or no mark, is damaged: it is made anew, replaced
        // whole so that the old one stays until the new one is complete.  A link in the
        // file's place is not written through.
        const Block block = default_parameter_block(dos_current_drive(), program().board_code, program().text_mode, program().colour_display, today);
        // The link test comes first and skips the replacement altogether; its dos_name_taken
        // selects the link message below.
        const int made = dos_file_is_link("SYSPARMS.IDX") ? dos_name_taken
                                                           : dos_replace_file("SYSPARMS.IDX", block.data(), block_bytes, true);
        if (made == 0) {
            program().parameters = decode_parameters(block);
            edit_system_parameters(true);
        } else if (made == dos_name_taken) {
            report_failure("SYSPARMS.IDX is a link, which the initialisation does not write through: nothing was saved. Press a key.");
        } else if (made == dos_write_protected) {
            report_failure("SYSPARMS.IDX is damaged and read-only: nothing was saved. Press a key.");
        } else {
            report_failure("SYSPARMS.IDX could not be created: nothing was saved. Press a key.");
        }
    }
    // Only undone while the library file is still the current help, so a screen that has already
    // changed it is left alone.
    if (program().help_file_name == "QORLIB.MSG") restore_module_help();
}

// Any value of which other than 1 means the colours. The screen edits program().parameters through
// p, and only its own member is then copied into a second record decoded from the file.
void edit_file_section(int which) {
    const FileWriter me = which == 1 ? FileWriter::holiday_screen : FileWriter::colour_screen;
    if (!take_parameter_lock(me)) return;
    SystemParameters& p = program().parameters;
    Block block{};
    // Unlike the initialisation this accepts 0 as well; a negative result keeps the parameters
    // that setup_main loaded earlier.
    if (read_parameter_block(block) >= 0) p = decode_parameters(block);
    if (which == 1) edit_holidays();
    else edit_colours(program().board_code, program().colour_display);
    // This screen's part into the file as it is now; the rest stays as the file holds it.
    Block now = current_parameter_block(block);
    SystemParameters saved = decode_parameters(now);
    // After a holiday session only the holidays are taken from p; the colour scheme written is the
    // one in the file, even if p differs.
    if (which == 1) saved.holidays = p.holidays;
    else saved.colour_scheme = p.colour_scheme;
    // Without the mark the next initialisation would reject the file and replace these edits with
    // defaults.
    saved.init_mark = init_mark_value;
    encode_parameters(saved, now);
    (void)save_or_report(now);
}

namespace {

// The command-line test pins this text: its opening words, a mention of launcher, and no line over
// 80 characters.
constexpr ProgramHelp setup_help{"setup",
    "setup: the set-up program of the QOR market timing advisor.  It makes and\n"
    "keeps the system parameter file SYSPARMS.IDX: the data folder, graphics board\n"
    "and printer, the exchange holidays of the year and the colours of every\n"
    "screen.\n"
    "\n"
    "The menu program starts it (start the system with launcher), with seven\n"
    "arguments:\n"
    "\n"
    "  setup S END_DATE JOB0 JOB TEXT_MODE BOARD COLOUR\n"
    "\n"
    "  S          the start code: the first argument must begin with S\n"
    "  END_DATE   a day number, kept and not used\n"
    "  JOB0       beginning with 0: the initialisation of SYSPARMS.IDX\n"
    "             (JOB is then ignored)\n"
    "  JOB        1 the system parameters, 2 the exchange holidays,\n"
    "             3 the screen colours\n"
    "  TEXT_MODE  the text video mode; the colours are edited only in mode 3\n"
    "  BOARD      the graphics board: 1 Hercules, 2 CGA, 3 EGA, 5 VGA\n"
    "  COLOUR     1 a colour display (with board 3 or 5 the chart colours can be\n"
    "             edited), 0 a monochrome one\n"
    "\n"
    "It runs in an installation folder: SYSPARMS.IDX, KEL.MSG and QORLIB.MSG in\n"
    "the working directory.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"};

}  // namespace

// Returns 2 only when the message files are unusable; help, a refused start and a finished job
// give 0, even if a save failed.
int setup_main(int argc, const char* const* argv) {
    if (answer_command_line(argc, argv, setup_help)) return 0;
    if (!take_start_arguments(argc, argv)) return 0;
    // The calendar reads and writes dates in this order, so day 4012 shows as 12/25/90.
    std::snprintf(program().date_format, sizeof program().date_format, "MDY/");
    // The screens' help and every report come from the message files: without them the
    // program says so before it shows anything.
    if (!message_files_usable("setup", {"KEL.MSG", "QORLIB.MSG"})) return 2;
    program().help_file_name = "KEL.MSG";

    // Only the first character counts, here and for JOB: "10" would run job 1.
    if (argv[3][0] == '0') {
        create_default_parameters();
    } else {
        load_system_parameters();
        switch (argv[4][0]) {
            case '1': edit_system_parameters(); break;
            case '2': edit_file_section(1); break;
            case '3':
                if (program().text_mode == 3) {
                    edit_file_section(0);
                } else {
                    show_help(0);
                    show_help(20);
                    show_help(-1);
                }
                break;
            default: break;
        }
    }
    show_help(-1);
    return 0;
}
