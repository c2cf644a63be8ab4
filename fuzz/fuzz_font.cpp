// A font file as any bytes, of each kind the loader reads (the first byte picks the
// extension), loaded into a slot and drawn with in every direction and rotation.
#include "common/graphics/fonts.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fresh_headless_screen();
        int cls = 0;
        start_graphics(5, 1, 256, &cls, 0);
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    static const char* const names[] = {"FUZZ.GEN", "FUZZ.FY", "FUZZ.FYI", "FUZZ.SET", "FUZZ.ESI"};
    const char* name = names[data[0] % 5];
    const std::string path = write_input(name, data + 1, size - 1);
    if (load_font(1, path.c_str()) != 0) return 0;
    static const char text[] = {'A', 'g', ' ', '\x01', '\x7f', '\xb3', '\xff', '\0'};
    for (int direction = 0; direction < 8; ++direction)
        for (const int rotation : {0, 2, 4, 6}) {
            move_pen(320, 175);
            draw_string(1, text, direction, 15, rotation);
        }
    free_font(1);
    return 0;
}
