/*
 * Writes the state of the display to files: a picture or text page per snapshot, and a running
 * event log. write_snapshot chooses a file name, lets the display's current kind decide which
 * files are written, and logs the name last, after the files are closed. Everything depends on the
 * snapshot directory, which is read from the environment at each call, so an empty setting turns
 * both snapshots and the log off.
 */
#include "common/host/snapshot.h"

#include "common/host/cp437.h"
#include "common/host/graphics_texts.h"
#include "common/host/screen_image.h"
#include "common/host/settings.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

bool write_file(const std::string& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // result counts because buffered bytes may only fail to reach the disk here.
    return std::fclose(f) == 0 && ok;
}

// Snapshot names come from key scripts: keep them to one plain file name.
std::string safe_name(const char* name) {
    std::string out;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        // A dot is kept except at the start: "../a" becomes "_._a", and "a/b" becomes "a_b".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || (c == '.' && !out.empty());
        out += plain ? c : '_';
    }
    return out;
}

// Probing the .txt name is enough, because both kinds of snapshot write one. Numbers have at least
// three digits (7 gives "007", 1000 gives "1000").
std::string next_number(const std::string& dir) {
    for (int n = 1; n < 100000; ++n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d", n);
        struct stat st;
        if (::stat((dir + "/" + buf + ".txt").c_str(), &st) != 0) return buf;
    }
    return "overflow";
}

}  // namespace

std::string snapshot_dir() { return host_setting("QOR_SNAPSHOT_DIR"); }

std::string text_page_utf8(const VideoState& v) {
    std::string out;
    const int cols = v.columns;
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // A cell is two bytes, character then attribute: on an 80-column page, row 1, column 2
            // has its character at offset 164 and its attribute at 165.
            const size_t at = static_cast<size_t>(v.active_page * text_page_bytes + (col + row * cols) * 2);
            append_utf8(out, cp437_to_unicode(v.text_memory[at]));
        }
        out += '\n';
    }
    return out;
}

std::string text_page_attributes(const VideoState& v) {
    std::string out;
    const int cols = v.columns;
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const size_t at = static_cast<size_t>(v.active_page * text_page_bytes + (col + row * cols) * 2 + 1);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", v.text_memory[at]);
            if (col > 0) out += ' ';
            out += hex;
        }
        out += '\n';
    }
    return out;
}

std::string write_snapshot(const VideoState& v, const char* name) {
    const std::string dir = snapshot_dir();
    if (dir.empty()) return "";
    ::mkdir(dir.c_str(), 0777);
    const std::string file = (name == nullptr || *name == '\0') ? next_number(dir) : safe_name(name);
    const std::string base = dir + "/" + file;
    if (shows_graphics(v)) {
        write_file(base + ".txt", graphics_texts_utf8(v));
        write_png(base + ".png", surface_image(v));
    } else {
        write_file(base + ".txt", text_page_utf8(v));
        write_file(base + ".attr", text_page_attributes(v));
    }
    log_event("snap " + file);
    return file;
}

void log_event(const std::string& line) {
    const std::string dir = snapshot_dir();
    if (dir.empty()) return;
    ::mkdir(dir.c_str(), 0777);
    // Opening and closing for each line leaves no logged event in a stdio buffer if the program
    // ends abruptly.
    std::FILE* f = std::fopen((dir + "/events.log").c_str(), "ab");
    if (f == nullptr) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}
