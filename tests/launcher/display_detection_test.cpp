// The display probes and the screen preparation over display hardware set directly,
// for the machines the host settings cannot describe.
#include "launcher/display_detection.h"
#include "launcher/launcher_main.h"

#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A logo of -1 stands for no logo. Each case sets display hardware by hand, runs detect_display on
// it, and compares the adapter, colour flag and video mode left in the facts.
TEST(DetectDisplay, ReadsTheAdapterFromTheProbes) {
    struct Case {
        const char* id;
        PcDisplay hardware;
        int logo;
        int adapter, colour, mode;
    };
    // With no adapter found the kind is -1, yet the firmware's mode 3 is still reported.
    PcDisplay none;
    none.firmware_mode = 3;
    PcDisplay cga_and_mda;  // two adapters: the colour one wins outside mode 7
    cga_and_mda.memory_b800 = true;
    cga_and_mda.memory_b000 = true;
    cga_and_mda.firmware_mode = 3;
    // Copied once both memory flags are set, so this machine differs from the one above in its
    // mode alone.
    PcDisplay cga_and_mda_in_7 = cga_and_mda;
    cga_and_mda_in_7.firmware_mode = 7;
    PcDisplay hercules_without_pages;  // its status bit moves, but only the first page answers
    hercules_without_pages.memory_b000 = true;
    hercules_without_pages.firmware_mode = 7;
    // The logo case keeps firmware mode 3 but passes 7: the adapter comes out as 0 without colour,
    // as if in mode 7, while the mode reported stays 3.
    const Case cases[] = {
        {"no display memory", none, -1, -1, 0, 3},
        {"CGA beside an MDA", cga_and_mda, -1, 2, 1, 3},
        {"CGA beside an MDA, in mode 7", cga_and_mda_in_7, -1, 0, 0, 7},
        {"CGA beside an MDA, logo in mode 7", cga_and_mda, 7, 0, 0, 3},
        {"MDA", hercules_without_pages, -1, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Built anew for each case with zeroed facts, so no result can carry over from the case
        // before.
        LauncherDisplay display{.hardware = c.hardware, .facts = {}};
        detect_display(display, c.logo);
        EXPECT_EQ(display.facts.adapter_kind, c.adapter);
        EXPECT_EQ(display.facts.colour_display, c.colour);
        EXPECT_EQ(display.facts.video_mode, c.mode);
    }
}

// The flags build up on one struct, so the order of the steps matters: colour memory alone gives
// 0, ega_vga turns the answer to 1, and adding vga changes mono from 1 to 11 though mono_code
// stays 1.
TEST(DetectDisplay, EgaVgaInfoAnswersOnlyForAnEgaOrVga) {
    int memory = 0, mono = 0, features = 0, switches = 0;
    PcDisplay hardware;
    hardware.memory_b800 = true;
    EXPECT_EQ(ega_vga_info(hardware, &memory, &mono, &features, &switches), 0);
    hardware.ega_vga = true;
    hardware.mono_code = 1;
    EXPECT_EQ(ega_vga_info(hardware, &memory, &mono, &features, &switches), 1);
    EXPECT_EQ(mono, 1);
    hardware.vga = true;
    EXPECT_EQ(ega_vga_info(hardware, &memory, &mono, &features, &switches), 1);
    EXPECT_EQ(mono, 11);
}

// A graphics mode in effect at start without a logo: mode 2 is set and passed on; with
// the logo's mode, that mode again.  A text mode is cleared to white on black.
TEST(PrepareScreen, SetsTheModeOrClearsTheTextScreen) {
    struct Case { const char* id; int start_mode, logo, passed_mode; };
    const Case cases[] = {
        {"graphics mode 16 without a logo", 16, -1, 2},
        {"graphics mode 16 with LOGO 16", 16, 16, 16},
        {"text mode 3", 3, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        start_headless("");
        LauncherDisplay display;
        display.hardware.ega_vga = display.hardware.vga = true;
        display.hardware.firmware_mode = c.start_mode;
        // Clears the mode a previous case left, so that only a graphics case enters its test with
        // one in effect.
        graphics().current_mode = 0;
        if (c.start_mode != 3) {
            ASSERT_EQ(set_video_mode(c.start_mode, 0, 0), 0);
        }
        VideoState& v = video();
        // Dirties the first cell (character byte, then attribute byte) and moves the cursor; on a
        // screen already blank the checks below would pass without any clearing.
        if (c.start_mode == 3) {
            v.text_memory[0] = 'X';
            v.text_memory[1] = 0x1E;
            v.cursor[0] = {5, 7};
        }
        // Detection fills the facts that the preparation then updates: without a logo, a start in
        // mode 16 ends as 2.
        detect_display(display, c.logo);
        prepare_screen(display, c.logo);
        EXPECT_EQ(display.facts.video_mode, c.passed_mode);
        EXPECT_EQ(v.mode, c.passed_mode);
        // The menu learns the mode from argument 3, so it must match the mode really set.
        const std::vector<std::string> args = menu_arguments(display, c.logo);
        EXPECT_EQ(args[0], "Cmenu");
        EXPECT_EQ(args[3], std::to_string(c.passed_mode));
        if (c.start_mode == 3) {
            EXPECT_EQ(v.text_memory[0], ' ');
            EXPECT_EQ(v.text_memory[1], 0x07);
            EXPECT_EQ(v.cursor[0].row, 0);
            EXPECT_EQ(v.cursor[0].col, 0);
        }
        // Leaves no graphics mode behind for the next case or a later test.
        graphics().current_mode = 0;
    }
    host_reset_for_tests();
}

TEST(Launcher, LogoIsRecognisedInCapitalsOnly) {
    const char* upper[] = {"launcher", "LOGO", "16"};
    const char* lower[] = {"launcher", "logo", "16"};
    const char* alone[] = {"launcher", "LOGO"};
    EXPECT_EQ(logo_mode_of(3, upper), 16);
    EXPECT_EQ(logo_mode_of(3, lower), -1);
    EXPECT_EQ(logo_mode_of(2, alone), -1);
    // The count decides, not the array: LOGO and 16 lie beyond a count of 1 and are ignored.
    EXPECT_EQ(logo_mode_of(1, upper), -1);
}

}  // namespace
