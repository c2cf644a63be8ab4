#include "common/files/new_history.h"

#include "common/files/block_file.h"
#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/host/dos_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

// A date the header's signed word keeps as it is, within the calendar's two-digit years.
bool header_keeps(int16_t day) {
    Block b{};
    put_word(b, 0, day);
    return day >= first_two_digit_day && get_signed_word(b, 0) == day;
}

}  // namespace

int16_t new_history_first_date(int16_t today) {
    int32_t day = today;
    while (is_weekend(day)) --day;  // today's market day
    do --day;
    while (is_weekend(day));
    return static_cast<int16_t>(day);
}

int create_empty_history(const std::string& folder, int16_t first_date, std::string* path, std::string* error) {
    namespace fs = std::filesystem;
    if (is_weekend(first_date) || !header_keeps(first_date)) {
        *error = std::string("The first date ") + day_to_text(first_date) +
                 " cannot begin a history: it must be a weekday of 1970 to 2069.";
        return -1;
    }
    std::error_code ec;
    const fs::path dir = fs::absolute(folder, ec).lexically_normal();
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir, ec)) {
            *error = "The data folder " + dir.string() + " cannot be made" + (ec ? ": " + ec.message() : "") + ".";
            return -1;
        }
    }
    // The name as the system finds it: KEL.HST in any spelling counts as the history.
    const std::string found = host_path_of((dir / "KEL.HST").string().c_str());
    struct stat st {};
    if (::lstat(found.c_str(), &st) == 0) {
        *error = "There is a market history in " + dir.string() + " already: " + found + ".";
        return -1;
    }
    const std::string made = (dir / "KEL.HST").string();
    Block header{};
    put_word(header, history_first_date_offset, first_date);
    put_word(header, history_last_date_offset, first_date);
    put_word(header, history_block_count_offset, 1);
    // The file appears whole or not at all, only where nothing stands under its name (a
    // link included): a reader never meets an empty history, nor does a kill leave one.
    const int result = dos_replace_file(made.c_str(), header.data(), block_bytes);
    if (result != 0) {
        *error = result == dos_name_taken ? "There is a market history in " + dir.string() + " already: " + made + "."
                                          : made + " cannot be made: " + std::strerror(errno) + ".";
        return -1;
    }
    *path = made;
    return 0;
}
