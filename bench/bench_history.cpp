/*
 * Builds a synthetic history in a scratch folder that lasts as long as its object, and resets the
 * process-wide state for a screen run on such a folder.
 */
#include "bench/bench_history.h"

#include "common/files/calendar.h"
#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "tools/kel/kel_demo.h"
#include "tools/kel/kel_history.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

BenchHistory::BenchHistory(const char* name, int16_t from, int16_t to, int16_t first_date, bool quiet) {
    folder = (std::filesystem::temp_directory_path() / name).string();
    // Clears what an earlier run left under this name; two live objects of one name would share,
    // and delete, one folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    HistoryImageFile image;
    std::string error;
    // The folder is still empty, so this read must succeed without a history file.
    if (!read_history_image(folder, &image, &error)) std::abort();
    days = synthetic_history(from, to, 1);
    if (days.empty()) std::abort();
    if (quiet) {
        // Every day the same: nothing moves, so no rule has anything to say.
        for (auto& [day, record] : days) record = days.front().second;
    }
    // With first_date 0 and a first trading day of 15707, the image starts at 15706.
    start_history_image(&image, first_date != 0 ? first_date : static_cast<int16_t>(days.front().first - 1));
    put_history_days(&image, days);
    if (!write_history_image(image, &error)) std::abort();
}

BenchHistory::~BenchHistory() { std::filesystem::remove_all(folder); }

void prepare_screen_run(const char* display_name, const std::string& folder, int16_t end) {
    ::setenv("QOR_DISPLAY", display_name, 1);
    host_reset_for_tests();
    graphics_reset_for_tests();
    // Replaces the whole program state, so the settings below must follow it.
    ProgramState& p = program() = ProgramState{};
    p.parameters.colour_scheme = colour_defaults;
    p.parameters.data_path = folder + "\\";
    p.end_date = end;
    p.text_mode = 3;
    p.board_code = 5;
    p.colour_display = 1;
}
