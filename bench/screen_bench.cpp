// The market timing screen answering keys, timed from the key to the finished frame:
// the screen runs in this process on a synthetic history, with a display of our own
// that hands it keys and notes the time at which the screen asks for the next one
// (every frame is drawn by then).  Each benchmark replays one kind of key and reports
// the median and the 99th percentile of its latencies in microseconds.
//
// "C-Right circle" runs on a quiet market where no day is rated 90 or more, so every
// Ctrl-Right is a full circuit of the 146 days.
#include "bench/bench_history.h"
#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/graphics/modes.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "timing/screen/timing_screen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int16_t history_end = 17157;  // 12/21/2026

// The display of the benchmark: keys from a list, latencies noted between a key and
// the next wait for one.  After the list, Esc until the screen has ended.
struct Replay {
    std::vector<KeyEvent> keys;
    size_t next = 0;
    size_t timed_from = 0;  // keys before it (getting to the state to time) are not timed
    Clock::time_point given{};
    std::vector<double> latencies_us;
};
Replay replay;

bool bench_next_key(KeyEvent* key, int wait_ms) {
    if (wait_ms == 0) return false;
    const Clock::time_point now = Clock::now();
    if (replay.next > replay.timed_from && replay.next <= replay.keys.size())
        replay.latencies_us.push_back(std::chrono::duration<double, std::micro>(now - replay.given).count());
    *key = replay.next < replay.keys.size() ? replay.keys[replay.next] : KeyEvent{27, 0};
    ++replay.next;
    replay.given = Clock::now();
    return true;
}
const Backend bench_backend = {.next_key = bench_next_key, .shows_graphics = true};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[at];
}

void prepare_process(const std::string& folder) {
    host_install_backends({.display_named = [](const std::string&) { return &bench_backend; }});
    prepare_screen_run("bench", folder, static_cast<int16_t>(history_end + 1));
}

// Runs the screen once per iteration over `repeat` copies of the timed keys, after the
// keys that lead there.
void replay_keys(benchmark::State& state, const BenchHistory& folder, std::vector<KeyEvent> lead,
                 const std::vector<KeyEvent>& timed, int repeat) {
    std::vector<double> all;
    for (auto _ : state) {
        prepare_process(folder.folder);
        replay = Replay{};
        replay.keys = lead;
        replay.timed_from = lead.size();
        for (int n = 0; n < repeat; ++n) replay.keys.insert(replay.keys.end(), timed.begin(), timed.end());
        run_timing_screen();
        all.insert(all.end(), replay.latencies_us.begin(), replay.latencies_us.end());
    }
    state.counters["keys"] = static_cast<double>(all.size());
    state.counters["median_us"] = percentile(all, 0.5);
    state.counters["p99_us"] = percentile(all, 0.99);
}

// Three years of history; the quiet one never moves.
constexpr auto three_years_before = static_cast<int16_t>(history_end - 3 * 365);
const BenchHistory& demo_folder() {
    static BenchHistory f("qor-bench-screen", three_years_before, history_end);
    return f;
}
const BenchHistory& quiet_folder() {
    static BenchHistory f("qor-bench-screen-quiet", three_years_before, history_end, 0, true);
    return f;
}

constexpr KeyEvent left{75, 1}, right{77, 1}, up{72, 1}, down{80, 1}, ctrl_right{116, 1};
constexpr KeyEvent enter{13, 0}, plus{43, 0}, key_l{'L', 0}, key_r{'R', 0}, digit3{'3', 0}, digit9{'9', 0};

void BM_KeyLeft(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {left}, 200); }
void BM_KeyRight(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {right}, 200); }
void BM_KeyDigits(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {digit3, digit9}, 100); }
void BM_KeyUp(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {up}, 96); }
void BM_KeyDown(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {down}, 96); }
void BM_KeyEnter(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {enter}, 100); }
void BM_KeyPlus(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {plus}, 99); }
void BM_KeyCtrlRight(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {ctrl_right}, 50); }
void BM_KeyCtrlRightCircle(benchmark::State& s) { replay_keys(s, quiet_folder(), {}, {ctrl_right}, 50); }
void BM_KeyLoadsLR(benchmark::State& s) { replay_keys(s, demo_folder(), {}, {key_l, key_r}, 20); }

BENCHMARK(BM_KeyLeft)->Iterations(3);
BENCHMARK(BM_KeyRight)->Iterations(3);
BENCHMARK(BM_KeyDigits)->Iterations(3);
BENCHMARK(BM_KeyUp)->Iterations(3);
BENCHMARK(BM_KeyDown)->Iterations(3);
BENCHMARK(BM_KeyEnter)->Iterations(3);
BENCHMARK(BM_KeyPlus)->Iterations(3);
BENCHMARK(BM_KeyCtrlRight)->Iterations(3);
BENCHMARK(BM_KeyCtrlRightCircle)->Iterations(3);
BENCHMARK(BM_KeyLoadsLR)->Iterations(3);

}  // namespace
