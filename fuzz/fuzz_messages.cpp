// A message file as any bytes, shown through the help viewer on the headless text
// screen, and read message by message.
#include "common/help/help_viewer.h"
#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fresh_headless_screen();
    program().help_file_name = write_input("FUZZ.MSG", data, size);
    if (show_help(0) < 0) return 0;
    const int first = size > 0 ? data[0] : 1;
    for (const int n : {1, 2, first, 63, 64, 127}) show_help(n);
    MessageGeometry g;
    MessageLines lines;
    for (int n = 1; n <= 130; ++n) (void)read_message(program().help_handle, n, &g, &lines);
    show_help(-1);
    return 0;
}
