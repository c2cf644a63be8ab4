#include "common/host/headless/headless_backend.h"

#include "common/host/key_script.h"
#include "common/host/settings.h"
#include "common/host/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::vector<ScriptStep> script;
size_t next_step = 0;
bool script_exhausted = false;

// A program started by another goes on with the script at the step its parent passes
// in QOR_KEYS_STEP, and leaves the step it stopped at in the file QOR_KEYS_REPORT, which
// the waiting parent reads.  Its automatic snapshots carry its name: "timing-exit".
std::string started_as;          // the program's name when another started it, else ""
std::string report_of_child;     // the file the running child reports into
std::string own_report;          // this program's report file ("" when none)
bool own_report_set = false;
std::string own_step;            // QOR_KEYS_STEP as this program found it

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
    return started_as.empty() ? std::string(name) : started_as + "-" + name;
}

void report_position() {
    if (own_report.empty()) return;
    std::ofstream out(own_report, std::ios::trunc);
    out << next_step << "\n";
}

int headless_open() {
    std::string text;
    const std::string file = host_setting("QOR_KEYS_FILE");
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "QOR_KEYS_FILE=%s cannot be read.\n", file.c_str());
            return -1;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str() + "\n";
    }
    text += host_setting("QOR_KEYS");
    script = parse_key_script(text);
    next_step = 0;
    script_exhausted = false;
    started_as.clear();
    const std::string step = host_setting("QOR_KEYS_STEP");
    own_step = step;
    if (!step.empty()) {
        started_as = program_name();
        const unsigned long at = std::strtoul(step.c_str(), nullptr, 10);
        next_step = at < script.size() ? at : script.size();
    }
    own_report = host_setting("QOR_KEYS_REPORT");
    own_report_set = !own_report.empty();
    return 0;
}

void headless_present(const VideoState&) {}

void headless_snapshot(const VideoState& v, const char* name) { write_snapshot(v, name); }

bool headless_next_key(KeyEvent* key, int wait_ms) {
    if (wait_ms == 0) return false;
    while (next_step < script.size()) {
        const ScriptStep& step = script[next_step++];
        if (step.kind == ScriptStep::snapshot) {
            headless_snapshot(video(), step.name.c_str());
            continue;
        }
        *key = step.event;
        return true;
    }
    script_exhausted = true;
    headless_snapshot(video(), automatic_name("end").c_str());
    host_exit(3);
}

void headless_tone(int freq_hz, int duration_ticks) {
    log_event("beep " + std::to_string(freq_hz) + " " + std::to_string(duration_ticks));
}

void headless_mode_changed(const VideoState& v) { log_event("mode " + std::to_string(displayed_mode(v))); }

// A program that ends by itself leaves its last screen as the snapshot "exit".
void headless_close() {
    if (!script_exhausted) headless_snapshot(video(), automatic_name("exit").c_str());
    report_position();
}

void headless_child_starting(bool replaces) {
    ::setenv("QOR_KEYS_STEP", std::to_string(next_step).c_str(), 1);
    // A program that takes this one's place reports where this one would have.
    if (replaces) return;
    std::string dir = snapshot_dir();
    if (dir.empty()) dir = "/tmp";
    std::string file = dir + "/.keys-XXXXXX";
    const int fd = ::mkstemp(file.data());
    if (fd < 0) {
        report_of_child.clear();
        ::unsetenv("QOR_KEYS_REPORT");
        return;
    }
    ::close(fd);
    report_of_child = file;
    ::setenv("QOR_KEYS_REPORT", file.c_str(), 1);
}

void headless_child_ended() {
    if (!report_of_child.empty()) {
        std::ifstream in(report_of_child);
        unsigned long at = 0;
        // A child that never read a key (or never opened its display) leaves no step.
        if (in >> at && at >= next_step) next_step = at < script.size() ? at : script.size();
        in.close();
        ::unlink(report_of_child.c_str());
        report_of_child.clear();
    }
    // The settings are this program's own again.
    if (own_report_set) ::setenv("QOR_KEYS_REPORT", own_report.c_str(), 1);
    else ::unsetenv("QOR_KEYS_REPORT");
    if (!own_step.empty()) ::setenv("QOR_KEYS_STEP", own_step.c_str(), 1);
    else ::unsetenv("QOR_KEYS_STEP");
}

}  // namespace

const Backend headless_backend = {
    "headless",       headless_open,         headless_present, headless_next_key,
    headless_tone,    headless_mode_changed, headless_snapshot, headless_close,
    true,             nullptr,               headless_child_starting, headless_child_ended,
};
