#include "launcher/display_detection.h"

#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "common/host/settings.h"

#include <cstring>
#include <strings.h>

namespace {

// Whether this host has graphics to show: a display that shows them (headless in its
// snapshots), or a desktop for their window.  The user's QOR_GRAPHICS chooses where
// they go, not what the computer has.
bool window_reachable() {
    const GraphicsPlace place = host_graphics_place({.heed_choice = false, .ask_terminal = false});
    return place == GraphicsPlace::display || place == GraphicsPlace::window;
}

}  // namespace

int host_pc_display(int logo_mode, bool terminal_colours, PcDisplay* out, std::string* why) {
    PcDisplay d;
    const std::string colour_text = host_setting("QOR_COLOUR");
    int colour = -1;
    if (colour_text == "0" || colour_text == "1") {
        colour = colour_text[0] - '0';
    } else if (!colour_text.empty()) {
        *why = "QOR_COLOUR=" + colour_text + " is refused: it must be 0 (monochrome) or 1 (colour).";
        return -1;
    }
    std::string adapter = host_setting("QOR_ADAPTER");
    const bool window = window_reachable();
    if (adapter.empty()) {
        if (window) adapter = "VGA";
        else adapter = (colour == 1 || (colour < 0 && terminal_colours && host_setting("NO_COLOR").empty())) ? "CGA" : "MDA";
    }
    if (colour < 0) colour = (window || (terminal_colours && host_setting("NO_COLOR").empty())) ? 1 : 0;

    if (strcasecmp(adapter.c_str(), "MDA") == 0 || strcasecmp(adapter.c_str(), "HER") == 0) {
        d.memory_b000 = true;
        d.hercules = strcasecmp(adapter.c_str(), "HER") == 0;
        d.firmware_mode = 7;
    } else if (strcasecmp(adapter.c_str(), "CGA") == 0) {
        d.memory_b800 = true;
        d.firmware_mode = colour == 1 ? 3 : 2;
    } else if (strcasecmp(adapter.c_str(), "EGA") == 0 || strcasecmp(adapter.c_str(), "VGA") == 0) {
        d.ega_vga = true;
        d.vga = strcasecmp(adapter.c_str(), "VGA") == 0;
        d.mono_code = colour == 1 ? 0 : 1;
        // The memory of the monitor's kind answers as well.
        d.memory_b800 = colour == 1;
        d.memory_b000 = colour == 0;
        d.firmware_mode = colour == 1 ? 3 : 7;
    } else {
        *why = "QOR_ADAPTER=" + adapter + " is refused: it must be MDA, HER, CGA, EGA or VGA.";
        return -1;
    }
    if (logo_mode >= 0) d.firmware_mode = logo_mode;
    *out = d;
    return 0;
}

int ega_vga_info(const PcDisplay& hardware, int* memory_code, int* mono_code, int* feature_bits, int* switch_bits) {
    // Without an EGA the information call comes back with the registers as they went in:
    // memory code 10h, which is no memory code.
    const bool vga = hardware.vga;  // display combination codes 7 or 8
    *memory_code = hardware.ega_vga ? 3 : 0x10;
    *mono_code = hardware.ega_vga ? hardware.mono_code : 0;
    *feature_bits = 0;
    *switch_bits = hardware.ega_vga ? (hardware.mono_code == 0 ? 9 : 11) : 0;
    if (*memory_code < 0 || *memory_code > 3 || *mono_code < 0 || *mono_code > 1) return 0;
    if (vga) *mono_code += 10;
    return 1;
}

int video_ram_present(const PcDisplay& hardware, uint16_t segment, uint16_t offset) {
    (void)offset;  // the adapters' memory answers over its whole window
    if (segment == 0xB800) return hardware.memory_b800 ? 1 : 0;
    if (segment == 0xB000) return hardware.memory_b000 ? 1 : 0;
    return 0;
}

int hercules_present(const PcDisplay& hardware) {
    if (!hardware.hercules) return 0;  // the status port's bit 7 never moves
    return video_ram_present(hardware, 0xB000, 0x7FFE) && video_ram_present(hardware, 0xB000, 0x7FFF) ? 1 : 0;
}

void detect_display(LauncherDisplay& display, int logo_mode) {
    const PcDisplay& hardware = display.hardware;
    DisplayFacts& f = display.facts;
    f.adapter_kind = -1;
    f.colour_display = 0;
    const int mode = graphics().current_mode;
    f.video_mode = static_cast<int16_t>(mode != 0 ? mode : hardware.firmware_mode);
    int memory = 0, mono = 0, features = 0, switches = 0;
    if (ega_vga_info(hardware, &memory, &mono, &features, &switches) == 1) {
        switch (mono) {
            case 0: f.adapter_kind = 3; f.colour_display = 1; return;
            case 1: f.adapter_kind = 3; f.colour_display = 0; return;
            case 10: f.adapter_kind = 5; f.colour_display = 1; return;
            case 11: f.adapter_kind = 5; f.colour_display = 0; return;
            default: break;
        }
    }
    if (video_ram_present(hardware, 0xB800, 0) && f.video_mode != 7 && logo_mode != 7) {
        f.adapter_kind = 2;
        f.colour_display = f.video_mode == 2 ? 0 : 1;
        return;
    }
    if (video_ram_present(hardware, 0xB000, 0)) {
        f.colour_display = 0;
        f.adapter_kind = hercules_present(hardware) ? 1 : 0;
    }
}
