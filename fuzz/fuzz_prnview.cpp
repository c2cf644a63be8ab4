// prnview's reading of a printer stream: any bytes, of either family, drawn as pages.
#include "tools/prnview/prn_render.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const PrintedStream s = render_printer_stream(bytes);
    for (const PrintedPage& p : s.pages)
        if (p.ink.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) std::abort();
    return 0;
}
