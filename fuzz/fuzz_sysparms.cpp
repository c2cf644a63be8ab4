// "SYSPARMS.IDX" as any bytes: decoded into the thirteen strings and the derived
// parameters, encoded again, and loaded as every program loads it at start.
#include "common/files/system_parameters.h"
#include "common/help/parameter_loader.h"
#include "fuzz/fuzz_support.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool in_scratch = ::chdir(scratch_dir().c_str()) == 0;
    (void)in_scratch;
    fresh_headless_screen();
    Block block{};
    for (size_t k = 0; k < size && k < block.size(); ++k) block[k] = data[k];
    ParameterStrings strings;
    decode_parameter_block(block, strings, true);
    apply_parameters(strings);
    Block again = block;
    encode_parameter_block(again, strings);
    (void)holidays_outdated(17158);
    write_input("SYSPARMS.IDX", data, size);
    load_system_parameters();
    reset_system_parameters();
    return 0;
}
