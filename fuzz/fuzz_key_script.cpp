// The headless key script: any text is a script.
#include "common/host/key_script.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)parse_key_script(text);
    return 0;
}
