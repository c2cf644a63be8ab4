// prnview's reading of a printer stream: any bytes, of either family, drawn as pages.
// One page canvas serves every input, as it serves every page of a stream: only the
// rows an input inked are cleared for the next, so a short input costs little.
#include "tools/prnview/prn_render.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PageCanvas canvas;
    const StreamSummary s = render_printer_pages(
        std::span(data, size),
        [](const PrintedPage& p) {
            if (p.ink.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) std::abort();
        },
        &canvas);
    if (s.pages.empty() || s.pages.size() > 64) std::abort();
    return 0;
}
