#include "common/host/headless/headless_backend.h"

#include "common/host/key_script.h"
#include "common/host/settings.h"
#include "common/host/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// A program started by another goes on with the script at the step its parent passes
// in QOR_KEYS_STEP, and leaves the step it stopped at in the file QOR_KEYS_REPORT, which
// the waiting parent reads.  Its automatic snapshots carry its name: "timing-exit".
struct Headless {
    std::vector<ScriptStep> script;
    size_t next_step = 0;
    bool script_exhausted = false;
    std::string started_as;       // the program's name when another started it, else ""
    std::string report_of_child;  // the file the running child reports into
    std::string own_report;       // this program's report file ("" when none)
    bool own_report_set = false;
    std::string own_step;         // QOR_KEYS_STEP as this program found it
};
Headless headless;

std::string program_name() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "program";
    path[n] = '\0';
    const std::string p(path);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string automatic_name(const char* name) {
    return headless.started_as.empty() ? std::string(name) : headless.started_as + "-" + name;
}

void report_position() {
    if (headless.own_report.empty()) return;
    std::ofstream out(headless.own_report, std::ios::trunc);
    out << headless.next_step << "\n";
}

int headless_open() {
    std::string text;
    const std::string file = host_setting("QOR_KEYS_FILE");
    if (!file.empty()) {
        std::string error;
        if (!read_key_script_file(file, &text, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return -1;
        }
        text += "\n";
    }
    text += host_setting("QOR_KEYS");
    headless.script = parse_key_script(text);
    headless.next_step = 0;
    headless.script_exhausted = false;
    headless.started_as.clear();
    const std::string step = host_setting("QOR_KEYS_STEP");
    headless.own_step = step;
    if (!step.empty()) {
        headless.started_as = program_name();
        const unsigned long at = std::strtoul(step.c_str(), nullptr, 10);
        headless.next_step = at < headless.script.size() ? at : headless.script.size();
    }
    headless.own_report = host_setting("QOR_KEYS_REPORT");
    headless.own_report_set = !headless.own_report.empty();
    return 0;
}

void headless_snapshot(const VideoState& v, const char* name) { write_snapshot(v, name); }

bool headless_next_key(KeyEvent* key, int wait_ms) {
    if (wait_ms == 0) return false;
    while (headless.next_step < headless.script.size()) {
        const ScriptStep& step = headless.script[headless.next_step++];
        if (step.kind == ScriptStep::snapshot) {
            headless_snapshot(video(), step.name.c_str());
            continue;
        }
        *key = step.event;
        return true;
    }
    headless.script_exhausted = true;
    headless_snapshot(video(), automatic_name("end").c_str());
    host_exit(3);
}

void headless_tone(int freq_hz, int duration_ticks) {
    log_event("beep " + std::to_string(freq_hz) + " " + std::to_string(duration_ticks));
}

void headless_mode_changed(const VideoState& v) { log_event("mode " + std::to_string(displayed_mode(v))); }

// A program that ends by itself leaves its last screen as the snapshot "exit".
void headless_close() {
    if (!headless.script_exhausted) headless_snapshot(video(), automatic_name("exit").c_str());
    report_position();
}

void headless_child_starting(bool replaces) {
    ::setenv("QOR_KEYS_STEP", std::to_string(headless.next_step).c_str(), 1);
    // A program that takes this one's place reports where this one would have.
    if (replaces) return;
    std::string dir = snapshot_dir();
    if (dir.empty()) dir = "/tmp";
    std::string file = dir + "/.keys-XXXXXX";
    const int fd = ::mkstemp(file.data());
    if (fd < 0) {
        headless.report_of_child.clear();
        ::unsetenv("QOR_KEYS_REPORT");
        return;
    }
    ::close(fd);
    headless.report_of_child = file;
    ::setenv("QOR_KEYS_REPORT", file.c_str(), 1);
}

void headless_child_ended() {
    if (!headless.report_of_child.empty()) {
        std::ifstream in(headless.report_of_child);
        unsigned long at = 0;
        // A child that never read a key (or never opened its display) leaves no step.
        if (in >> at && at >= headless.next_step) headless.next_step = std::min<size_t>(at, headless.script.size());
        in.close();
        ::unlink(headless.report_of_child.c_str());
        headless.report_of_child.clear();
    }
    // The settings are this program's own again.
    if (headless.own_report_set) ::setenv("QOR_KEYS_REPORT", headless.own_report.c_str(), 1);
    else ::unsetenv("QOR_KEYS_REPORT");
    if (!headless.own_step.empty()) ::setenv("QOR_KEYS_STEP", headless.own_step.c_str(), 1);
    else ::unsetenv("QOR_KEYS_STEP");
}

}  // namespace

const Backend headless_backend = {
    .open = headless_open,
    .next_key = headless_next_key,  // nothing is shown: no present
    .tone = headless_tone,
    .mode_changed = headless_mode_changed,
    .snapshot = headless_snapshot,
    .close = headless_close,
    .shows_graphics = true,  // into its snapshots
    .child_starting = headless_child_starting,
    .child_ended = headless_child_ended,
};
