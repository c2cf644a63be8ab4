// demo_install: prepares a demo installation of the system in a folder.
//   demo_install DIR [--board N] [--colour 0|1] [--holidays-of YEAR]
//                                  writes DIR/SYSPARMS.IDX as a new installation has it
//                                  (data path C:\QOR\DATA, the 1990 holidays, the colours
//                                  of a colour or a monochrome display) and makes
//                                  DIR/QOR/DATA; an existing parameter file is kept.
//                                  --holidays-of writes the exchange holidays of YEAR
//                                  into the holiday table (of a kept file too), as
//                                  kel holidays YEAR --write does
//   demo_install --today           prints today's day number
#include "common/files/calendar.h"
#include "common/files/exchange_holidays.h"
#include "common/files/system_parameters.h"
#include "common/files/block_file.h"
#include "common/host/dos_files.h"
#include "common/host/file_locks.h"
#include "common/host/guarded_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int demo_install_main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--today") == 0) {
        std::printf("%d\n", today_day_number());
        return 0;
    }
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: demo_install DIR [--board N] [--colour 0|1] [--holidays-of YEAR]\n       demo_install --today\n");
        return argc < 2 ? 2 : 0;
    }
    int board = 5, colour = 1, holiday_year = 0;
    for (int k = 2; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--holidays-of") == 0) holiday_year = std::atoi(argv[k + 1]);
        if (std::strcmp(argv[k], "--board") == 0) board = std::atoi(argv[k + 1]);
        if (std::strcmp(argv[k], "--colour") == 0) colour = std::atoi(argv[k + 1]) == 0 ? 0 : 1;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir + "/QOR/DATA", ec);
    if (ec) {
        std::fprintf(stderr, "demo_install: %s cannot be made: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const std::string path = dir + "/SYSPARMS.IDX";
    LockHolder holder;
    const int locked = host_lock_file(path.c_str(), FileWriter::demo_install, &holder);
    if (locked == lock_held) {
        std::fprintf(stderr, "demo_install: %s\n", lock_refusal(path.c_str(), holder).c_str());
        return 1;
    }
    if (locked == lock_no_file) {
        // Made only where nothing stands under the name: a link there is not followed.
        const Block block = default_parameter_block(3, board, 3, colour, today_day_number());
        if (dos_replace_file(path.c_str(), block.data(), block_bytes, true) != 0) {
            std::fprintf(stderr, "demo_install: %s cannot be written\n", path.c_str());
            return 1;
        }
    }
    std::string why;
    if (holiday_year >= first_table_year && store_holiday_table(path.c_str(), exchange_holiday_table(holiday_year), &why, FileWriter::demo_install) != 0) {
        std::fprintf(stderr, "demo_install: the holidays cannot be written: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return guarded_main("demo_install", demo_install_main, argc, argv); }
