// Sending the market timing screen to a terminal as sixel images: one changed frame
// (the chart, and the chart with the cursor a day earlier, in turn) resampled to the
// picture's size in the terminal, encoded and written out (to /dev/null, so that what
// is timed is ours and not a terminal's).  The argument is the picture's width: 640
// (the EGA's 640 x 350 once, as 640 x 480) or 1280 (twice).  The frames come from the
// real screen, run once in this process on a synthetic history.
#include "bench/bench_history.h"
#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "common/host/screen_image.h"
#include "common/host/terminal/sixel_frame.h"
#include "common/program_settings.h"
#include "timing/screen/timing_screen.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int16_t history_end = 17157;  // 12/21/2026

// The frames the screen shows when it waits for a key: the chart, then after Left.
std::vector<ScreenImage> frames;
int keys_given = 0;

bool capture_next_key(KeyEvent* key, int wait_ms) {
    if (wait_ms == 0) return false;
    if (shows_graphics(video())) frames.push_back(surface_image(video()));
    *key = keys_given++ == 0 ? KeyEvent{75, 1} : KeyEvent{27, 0};
    return true;
}
const Backend capture_backend = {.next_key = capture_next_key, .shows_graphics = true};

const std::vector<ScreenImage>& chart_frames() {
    if (!frames.empty()) return frames;
    const BenchHistory history("qor-bench-sixel", static_cast<int16_t>(history_end - 3 * 365), history_end);
    host_install_backends({.display_named = [](const std::string&) { return &capture_backend; }});
    prepare_screen_run("capture", history.folder, static_cast<int16_t>(history_end + 1));
    run_timing_screen();
    host_reset_for_tests();
    if (frames.size() < 2 || frames[0].width != 640 || frames[0].height != 350) std::abort();
    return frames;
}

void BM_SixelChangedFrame(benchmark::State& state) {
    SixelLibrary lib;
    if (!open_sixel(lib)) {
        state.SkipWithError("libsixel is not installed");
        return;
    }
    const std::vector<ScreenImage>& f = chart_frames();
    const int width = static_cast<int>(state.range(0));
    const int out = ::open("/dev/null", O_WRONLY);
    size_t n = 0, bytes = 0;
    IndexedPicture shown;
    for (auto _ : state) {
        IndexedPicture picture;
        if (!index_picture(f[n++ % 2], width, width * 3 / 4, &picture)) std::abort();
        if (picture == shown) std::abort();  // the frame changed: it is sent
        const std::string sixel = encode_sixel(lib, picture);
        if (::write(out, sixel.data(), sixel.size()) != static_cast<ssize_t>(sixel.size())) std::abort();
        bytes += sixel.size();
        shown = std::move(picture);
    }
    ::close(out);
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(n);
}

BENCHMARK(BM_SixelChangedFrame)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

}  // namespace
