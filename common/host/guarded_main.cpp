/*
 * Turns an exception that escapes a program's body into one line of text and an exit with status
 * 1; a body that returns normally passes its status through.
 */
#include "common/host/guarded_main.h"

#include "common/host/host.h"

#include <cstdio>
#include <filesystem>
#include <ios>
#include <new>

std::string edge_failure_line(const char* program, const std::exception& error) {
    const std::string name = std::string(program) + ": ";
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::string reason = fs->code().message();
        // An error thrown without a path has no file to name, so a general phrase stands in.
        if (fs->path1().empty()) return name + "a file cannot be used: " + reason;
        std::string line = name + fs->path1().string() + ": " + reason;
        if (!fs->path2().empty()) line += " (with " + fs->path2().string() + ")";
        return line;
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return name + "there is not enough memory";
    if (dynamic_cast<const std::ios_base::failure*>(&error) != nullptr)
        return name + "a file could not be read or written (" + error.what() + ")";
    return name + error.what();
}

int guarded_main(const char* program, int (*body)(int argc, char** argv), int argc, char** argv) {
    // Declared outside the try because the exit comes after the handlers, when the caught
    // exception can no longer be read.
    std::string line;
    try {
        return body(argc, argv);
    } catch (const std::exception& error) {
        line = edge_failure_line(program, error);
    } catch (...) {
        line = std::string(program) + ": stopped by an error it could not name";
    }
    host_exit_with_line(1, line.c_str());
}
