/*
 * Settles which folder the launcher runs in, and makes it the current directory. A current
 * directory that already holds the message files is kept; otherwise the user's own folder is used,
 * filled first from the installed copies if it lacks any. Failures return -1 with a sentence in
 * why.
 */
#include "launcher/installation.h"

#include "common/host/settings.h"
#include "launcher/user_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* message_files[] = {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"};

bool holds_message_files(const fs::path& dir) {
    std::error_code ec;
    for (const char* f : message_files)
        if (!fs::is_regular_file(dir / f, ec)) return false;
    return true;
}

}  // namespace

std::string user_installation_folder() {
    std::string data = host_setting("XDG_DATA_HOME");
    // The base directory rules take only absolute paths.
    if (data.empty() || data[0] != '/') {
        // A relative XDG_DATA_HOME counts as unset. With HOME=/home/user the result is
        // /home/user/.local/share/qor.
        const std::string home = host_setting("HOME");
        if (home.empty()) return "";
        data = home + "/.local/share";
    }
    return data + "/qor";
}

std::string message_source_folder(const std::string& program_dir) {
    const fs::path bin(program_dir);
    // For /usr/bin this tries /usr/share/qor, then /usr/bin; the first holding all three files
    // wins.
    const fs::path candidates[] = {bin.parent_path() / "share" / "qor", bin};
    for (const fs::path& c : candidates)
        if (holds_message_files(c)) return c.string();
    return "";
}

int enter_installation(const std::string& program_dir, std::string* why) {
    std::error_code ec;
    // Returning here leaves QOR_DRIVE_C as it was.
    if (holds_message_files(fs::current_path(ec))) return 0;
    const std::string folder = user_installation_folder();
    if (folder.empty()) {
        *why = "The installation folder cannot be named: neither XDG_DATA_HOME nor HOME is set.";
        return -1;
    }
    const fs::path dir(folder);
    if (!holds_message_files(dir)) {
        const std::string source = message_source_folder(program_dir);
        if (source.empty()) {
            *why = "The message files ZADERE1.DAZ, KEL.MSG and QORLIB.MSG are not installed beside the programs in " +
                   program_dir + ".";
            return -1;
        }
        if (claim_user_folder(folder, why) < 0) return -1;
        fs::create_directories(dir / "QOR" / "DATA", ec);
        if (ec) {
            *why = "The installation folder " + folder + " cannot be made: " + ec.message() + ".";
            return -1;
        }
        for (const char* f : message_files) {
            // Files already there are kept, so a partly filled folder is completed without
            // overwriting anything.
            if (fs::exists(dir / f, ec)) continue;
            fs::copy_file(fs::path(source) / f, dir / f, ec);
            if (ec) {
                *why = "The message file " + std::string(f) + " cannot be copied into " + folder + ": " +
                       ec.message() + ".";
                return -1;
            }
        }
    }
    // Needed for a folder that already had its message files, since it skipped the block above.
    fs::create_directories(dir / "QOR" / "DATA", ec);
    if (::chdir(folder.c_str()) != 0) {
        *why = "The installation folder " + folder + " cannot be entered.";
        return -1;
    }
    // Either drive setting, if the user gave one, takes precedence over this folder.
    if (host_setting("QOR_DRIVE_C").empty() && host_setting("QOR_CURRENT_DRIVE").empty())
        ::setenv("QOR_DRIVE_C", folder.c_str(), 1);
    return 0;
}
