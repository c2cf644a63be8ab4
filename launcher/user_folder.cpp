/*
 * Makes the folder when its name is free, then judges whatever stands under that name, new or old,
 * by one lstat. The checks go from link to kind, owner and write bits, and the first that fails
 * fills why and returns -1. On success why is left untouched.
 */
#include "launcher/user_folder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

int claim_user_folder(const std::string& folder, std::string* why) {
    const std::filesystem::path path(folder);
    std::error_code ec;
    // ec is not read: when the parents could not be made, mkdir fails next and its errno gives the
    // reason.
    std::filesystem::create_directories(path.parent_path(), ec);
    // mkdir makes the folder only where nothing stands under its name, a link included,
    // and never follows one.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        *why = "The installation folder " + folder + " cannot be made: " + std::strerror(errno) + ".";
        return -1;
    }
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) {
        *why = "The installation folder " + folder + " cannot be examined: " + std::strerror(errno) + ".";
        return -1;
    }
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        // readlink adds no closing zero, so the text is cut to n bytes; when n is 0 or -1 the
        // message says "elsewhere".
        const ssize_t n = ::readlink(folder.c_str(), target, sizeof target - 1);
        const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("elsewhere");
        *why = "The installation folder " + folder + " is a link (to " + to +
               "), which the first start does not follow. Remove the link, or put the folder itself in its place, "
               "and start again.";
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = "The installation folder " + folder + " is not a folder. Move it out of the way and start again.";
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        *why = "The installation folder " + folder + " belongs to another user. Move it out of the way, or have it " +
               "given to you (chown), and start again.";
        return -1;
    }
    // Mode 0775 has the group's write bit 0020 and is refused; 0755 passes.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        *why = "The installation folder " + folder + " may be written by others (mode " + mode +
               "). Make it yours alone (chmod go-w " + folder + ") and start again.";
        return -1;
    }
    return 0;
}
