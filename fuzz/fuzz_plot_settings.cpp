// "KEL.PLT" as any bytes: the constants it gives must be ones every indicator can run
// with.
#include "fuzz/fuzz_support.h"
#include "timing/engine/indicators.h"
#include "timing/plot_settings.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    write_input("KEL.PLT", data, size);
    IndicatorConstants k;
    (void)load_plot_settings(scratch_dir(), k);
    for (int n = 0; n < indicator_constant_count; ++n) {
        const ConstantRule& rule = constant_rules[static_cast<size_t>(n)];
        const int16_t v = constant_at(k, n);
        if (v < rule.minimum || v > rule.maximum) std::abort();  // a constant no dialog could set
    }
    compute_indicators(*ws, k, 2);
    return 0;
}
