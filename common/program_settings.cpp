#include "common/program_settings.h"

#include "common/command_line.h"

#include <cctype>
#include <cstdio>

namespace {

ProgramState the_program;

}  // namespace

ProgramState& program() { return the_program; }

// Holds the one program-wide state record and fills it from the start arguments. Numbers in those
// arguments go through decimal_value, which accepts null and stops at the first non-digit.
int decimal_value(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned arithmetic lets long numbers wrap without undefined behaviour; the low 16 bits are
    // then read as signed, so "40000" gives -25536.
    uint32_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

bool take_start_arguments(int argc, const char* const* argv) {
    // Only the menu program starts the programs, always with seven arguments.
    if (argc < 8 || argv[1][0] != 'S') {
        std::printf("Please type DODI <CR> to Start QOR Brasquillion\n");
        std::fflush(stdout);
        print_start_hint();
        return false;
    }
    // Reached after the checks, so a refused start leaves the state untouched. Arguments 3 and 4
    // are not stored.
    ProgramState& p = program();
    p.end_date = static_cast<int16_t>(decimal_value(argv[2]));
    p.text_mode = static_cast<int16_t>(decimal_value(argv[5]));
    p.board_code = static_cast<int16_t>(decimal_value(argv[6]));
    p.colour_display = static_cast<int16_t>(decimal_value(argv[7]));
    return true;
}
