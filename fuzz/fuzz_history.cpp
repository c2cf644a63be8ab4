// "KEL.HST" as a damaged or hostile file: opened, loaded, analysed and rated as the
// market timing screen does after a load.  The last two bytes of the input choose the
// end date (as an offset from the header's last date) and the charted index.
//
// Today is fixed, the day after the seeds' last date: opening a history whose data
// never completes walks back from today to its first date, and a today taken from the
// clock would make every input dearer as the calendar moves on.
#include "common/program_settings.h"
#include "fuzz/fuzz_support.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/rating.h"
#include "timing/history_loader.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<Workspace> ws = [] {
        ::setenv("QOR_TODAY", "12/22/2026", 1);
        return std::make_unique<Workspace>();
    }();
    program().parameters.data_path = scratch_dir() + "\\";
    if (size < 2) return 0;
    const int index = data[size - 1] % 3;
    const int offset = static_cast<int8_t>(data[size - 2]);
    write_input("KEL.HST", data, size - 2);
    const int16_t last = size >= 6 ? static_cast<int16_t>(data[2] | data[3] << 8) : 0;
    const auto end = static_cast<int16_t>(last + offset);
    if (load_history(*ws, history_slots, end, 18.0f) != load_ok) return 0;
    analyse_period(*ws, index);
    const IndicatorConstants k;
    compute_indicators(*ws, k, index);
    DayRating rating;
    for (int j = first_shown_slot; j < window_slots; ++j) rate_day(*ws, j, &rating);
    return 0;
}
