// Finding the display: which adapter the computer has, whether its monitor shows colour,
// and the video mode in effect.  The probes read the display hardware of this host
// (PcDisplay), which host_pc_display fills from what the host can reach:
//
//   QOR_ADAPTER   MDA, HER, CGA, EGA or VGA: that adapter
//   QOR_COLOUR    0 or 1: a monochrome or colour monitor on it
//   otherwise     where the host can show the graphics modes (host_graphics_place,
//                 whatever QOR_GRAPHICS chooses: a window display, QOR_DISPLAY window
//                 or headless, or a desktop for the window, DISPLAY or WAYLAND_DISPLAY)
//                 a colour VGA; a terminal without one a colour adapter (CGA) when it
//                 shows colours and NO_COLOR is unset, else a monochrome one (MDA)
//
// A program shown in graphics when the launcher starts ("LOGO" n) leaves the adapter in
// mode n; otherwise the adapter is in its text mode: 7 on a monochrome monitor of an
// MDA, Hercules, EGA or VGA, 2 on a CGA with a monochrome monitor, 3 otherwise.
#pragma once

#include <cstdint>
#include <string>

// The display hardware as the probes find it.
struct PcDisplay {
    bool ega_vga = false;      // answers the EGA information call
    bool vga = false;          // answers the display combination call with a VGA
    int mono_code = 0;         // an EGA's or VGA's monitor: 0 colour, 1 monochrome
    bool memory_b800 = false;  // colour display memory answers
    bool memory_b000 = false;  // monochrome display memory answers
    bool hercules = false;     // the Hercules status bit moves and its pages answer
    int firmware_mode = 3;     // the mode the video firmware reports
};

// What the launcher found: -1 no display memory, 0 MDA, 1 Hercules, 2 CGA, 3 EGA, 5 VGA.
struct DisplayFacts {
    int16_t adapter_kind = -1;
    int16_t colour_display = 0;
    int16_t video_mode = 3;
};


// What the launcher knows of the display: the hardware the probes read, and what they
// found there.  One record, made by launcher_main and handed to each step.
struct LauncherDisplay {
    PcDisplay hardware;
    DisplayFacts facts;
};

// The hardware of this host for a logo mode (-1: none): 0, or -1 with the reason (one
// sentence naming the setting) when QOR_ADAPTER or QOR_COLOUR cannot be used.
// terminal_colours tells whether the terminal shows colours.
int host_pc_display(int logo_mode, bool terminal_colours, PcDisplay* out, std::string* why);

// The probes over the hardware.
int ega_vga_info(const PcDisplay& hardware, int* memory_code, int* mono_code, int* feature_bits, int* switch_bits);
int video_ram_present(const PcDisplay& hardware, uint16_t segment, uint16_t offset);
int hercules_present(const PcDisplay& hardware);
// Fills display.facts from what the probes find in display.hardware.
void detect_display(LauncherDisplay& display, int logo_mode);
