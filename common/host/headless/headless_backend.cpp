#include "common/host/headless/headless_backend.h"

#include "common/host/key_script.h"
#include "common/host/settings.h"
#include "common/host/snapshot.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::vector<ScriptStep> script;
size_t next_step = 0;
bool script_exhausted = false;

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
    headless_snapshot(video(), "end");
    host_exit(3);
}

void headless_tone(int freq_hz, int duration_ticks) {
    log_event("beep " + std::to_string(freq_hz) + " " + std::to_string(duration_ticks));
}

void headless_mode_changed(const VideoState& v) { log_event("mode " + std::to_string(displayed_mode(v))); }

// A program that ends by itself leaves its last screen as the snapshot "exit".
void headless_close() {
    if (!script_exhausted) headless_snapshot(video(), "exit");
}

}  // namespace

const Backend headless_backend = {
    "headless",       headless_open,         headless_present, headless_next_key,
    headless_tone,    headless_mode_changed, headless_snapshot, headless_close,
    true,
};
