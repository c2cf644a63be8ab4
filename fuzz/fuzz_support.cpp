/*
 * Turns an input's bytes into files that path-based readers can open, and gives drawing readers a
 * headless screen reset on each call. The folder is made on first use and shared by later calls. A
 * failed open or short write aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include "common/host/headless/headless_backend.h"
#include "common/host/host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

const std::string& scratch_dir() {
    // Never destroyed, so that it is still there when the folder goes at the exit.
    static const std::string& dir = *[] {
        auto* pattern = new std::string((std::filesystem::temp_directory_path() / "qor-fuzz-XXXXXX").string());
        // mkdtemp replaces the X's inside the string itself, so pattern then holds the real folder
        // name.
        if (::mkdtemp(pattern->data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir(), ignored);
        });
        return pattern;
    }();
    return dir;
}

std::string write_input(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratch_dir() + "/" + name;
    // Opening with wb drops the previous input's bytes, so a shorter input keeps no old tail.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

void fresh_headless_screen() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        host_install_backends({.display_named = [](const std::string&) { return &headless_backend; }});
        ::setenv("QOR_DISPLAY", "headless", 1);
        ::unsetenv("QOR_SNAPSHOT_DIR");
        std::string keys;
        for (int k = 0; k < 400; ++k) keys += "PgDn PgDn PgUp Esc ";
        ::setenv("QOR_KEYS", keys.c_str(), 1);
    }
    host_reset_for_tests();
}
