// "SYSPARMS.IDX" as any bytes: decoded, its derived parameters worked out, encoded
// again, and loaded as every program loads it at start.
#include "common/files/system_parameters.h"
#include "common/help/parameter_loader.h"
#include "common/program_settings.h"
#include "fuzz/fuzz_support.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool in_scratch = ::chdir(scratch_dir().c_str()) == 0;
    (void)in_scratch;
    fresh_headless_screen();
    Block block{};
    for (size_t k = 0; k < size && k < block.size(); ++k) block[k] = data[k];
    const SystemParameters p = decode_parameters(block);
    (void)data_directory(p);
    (void)com_port_index(p);
    (void)baud(p);
    (void)logon_string(p);
    (void)network_index(p);
    Block again = block;
    encode_parameters(p, again);
    (void)holidays_outdated(p.holidays, 17158);
    write_input("SYSPARMS.IDX", data, size);
    load_system_parameters();
    program() = ProgramState{};
    return 0;
}
