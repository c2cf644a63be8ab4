#include "common/graphics/modes.h"

#include "common/graphics/drawing.h"
#include "common/graphics/fonts.h"
#include "common/host/graphics_texts.h"
#include "common/host/host.h"

#include <algorithm>

namespace {

GraphicsState state;

constexpr int hercules_width = 720;
constexpr int hercules_height = 348;

void record(int mode) { state.current_mode = static_cast<int16_t>(mode); }

void install(const GraphicsDriver& driver) {
    state.driver = &driver;
    state.video_segment = driver.video_segment;
    state.bytes_per_row = driver.bytes_per_row;
    state.pgc_paths = false;
}

// The Hercules card's mode-control port.  Graphics clears its whole 32 KB page, which
// holds the text pages too; text blanks the 2000 cells of the text page.  The display
// then shows the graphics surface, or the card's text mode 7.
void hercules_display(bool on) {
    VideoState& v = video();
    clear_graphics_texts(v);
    if (on) {
        std::fill(v.text_memory.begin(), v.text_memory.end(), uint8_t{0});
        v.surface.width = hercules_width;
        v.surface.height = hercules_height;
        v.surface.pixels.assign(static_cast<size_t>(hercules_width) * hercules_height, 0);
        v.hercules_graphics = true;
    } else {
        for (size_t k = 0; k < 2000 * 2; k += 2) {
            v.text_memory[k] = ' ';
            v.text_memory[k + 1] = 0x07;
        }
        v.hercules_graphics = false;
        v.surface = PixelSurface{};
        v.mode = 7;
        v.columns = text_columns;
    }
    host_screen_written();
}

// The four-colour modes: BIOS palette, colour-select value and palette entries 1 to 3
// for each colour choice; the colour-select value adds its column to the background.
struct FourColourChoice {
    int select_add, p1, p2, p3;
};
constexpr FourColourChoice four_colour_choices[8] = {
    {0, 2, 4, 6},      // 0  palette 0: green, red, brown
    {16, 50, 20, 62},  // 1  palette 0 bright: light green, light red, yellow
    {32, 3, 5, 7},     // 2  palette 1: cyan, magenta, light grey
    {48, 27, 61, 63},  // 3  palette 1 bright: light cyan, light magenta, white
    {0, 3, 4, 7},      // 4  mode 5: cyan, red, light grey
    {16, 27, 20, 63},  // 5  mode 5 bright: light cyan, light red, white
    {0, 3, 4, 7},      // 6  as 4
    {16, 27, 20, 63},  // 7  as 5
};

void set_four_colour_mode(int mode, int colour, int background) {
    if (colour > 3) mode = 5;  // the colour-burst-off variant carries palettes 4 to 7
    bios_set_mode(mode);
    const FourColourChoice& c = four_colour_choices[(colour >= 0 && colour <= 7) ? colour : 0];
    video().cga_colour_select = static_cast<uint8_t>(background + c.select_add);
    set_palette(0, background);
    set_palette(1, c.p1);
    set_palette(2, c.p2);
    set_palette(3, c.p3);
    record(mode);
}

}  // namespace

GraphicsState& graphics() { return state; }

void start_graphics(int board_code, int colour_flag, int adapter_memory_kb, int* display_class, int background) {
    free_font(0);
    const bool colour = colour_flag == 1;
    int mode = 0, cls = 0;
    const char* font = "IBMROM";
    switch (board_code) {
        case 1:
            install_hercules_driver(2);
            mode = 20;
            cls = 0;
            break;
        case 2:
        case 4:
            install_cga_driver();
            mode = 6;
            cls = 1;
            break;
        case 3:
        case 5:
            install_planar_driver();
            if (!colour) {
                mode = 15;
                cls = 2;
                font = "EGA8X14";
            } else if (board_code == 3 && adapter_memory_kb < 128) {
                mode = 14;
                cls = 1;
            } else {
                mode = 16;
                cls = 2;
                font = "EGA8X14";
            }
            break;
        default:
            return;
    }
    if (display_class != nullptr) *display_class = cls;
    state.display_class = static_cast<int16_t>(cls);
    const bool colour_board = colour && (board_code == 3 || board_code == 5);
    set_video_mode(mode, 0, colour_board ? background : 0);
    load_font(0, font);
}

void screen_metrics(int display_class, float* chart_unit, float* panel_half_height, float* cell_width,
                    float* cell_height) {
    struct Metrics {
        float u, v, w, h;
    };
    constexpr Metrics metrics[4] = {
        {18.0f, 45.0f, 8.5f, 13.6f},  // 0  Hercules 720 x 348
        {10.0f, 25.0f, 8.0f, 8.0f},   // 1  640 x 200
        {18.0f, 45.0f, 8.0f, 14.0f},  // 2  640 x 350
        {24.0f, 60.0f, 8.0f, 20.0f},  // 3  640 x 480
    };
    if (display_class < 0 || display_class > 3) return;
    const Metrics& m = metrics[display_class];
    if (chart_unit != nullptr) *chart_unit = m.u;
    if (panel_half_height != nullptr) *panel_half_height = m.v;
    if (cell_width != nullptr) *cell_width = m.w;
    if (cell_height != nullptr) *cell_height = m.h;
}

int set_video_mode(int mode, int colour, int background) {
    if (mode < 0) return -1;

    if (is_text_mode(mode)) {
        // The Hercules card has one text mode, 7; it was the mode before graphics.
        if (state.current_mode == 20) {
            hercules_display(false);
            bios_set_mode(7);
            record(7);
            return 0;
        }
        bios_set_mode(mode);
        record(mode);
        return 0;
    }

    if (mode == 6) {
        bios_set_mode(6);
        if (colour == 0) colour = 7;
        set_palette(1, colour);
        video().cga_colour_select = static_cast<uint8_t>(colour);
        record(6);
        return 0;
    }
    if (mode == 4 || mode == 5) {
        set_four_colour_mode(mode, colour, background);
        return 0;
    }
    if ((mode >= 13 && mode <= 19) || mode == 80 || (mode >= 141 && mode <= 147)) {
        bios_set_mode(mode);
        record(mode & 127);
        set_palette(0, background);
        if ((mode & 127) == 13) set_border(colour);
        return 0;
    }
    if (mode == 20) {
        hercules_display(true);
        video().mode = 6;  // the BIOS byte: the BIOS takes the screen for 640 x 200 graphics
        host_mode_changed();
        record(20);
        return 0;
    }
    if (mode >= 64 && mode <= 67) {
        bios_set_mode(mode);
        record(mode);
        state.mode_kind = 4;
        return 0;
    }
    if ((mode & 0x80) != 0 && mode <= 255) {
        bios_set_mode(mode);
        record(mode);
        state.mode_kind = 3;
        return 0;
    }
    if (mode == 25) {
        // No controller here: the host shows the controller's 640 x 480 screen itself.
        bios_set_mode(25);
        record(25);
        return 0;
    }
    if (mode == 40) {
        bios_set_mode(40);
        record(40);
        fill_box(0, 0, 639, 479, 0);
        return 0;
    }
    return -1;  // 30 to 32 (no external driver is installed) and unknown modes
}

int current_mode() { return state.current_mode != 0 ? state.current_mode : video().mode; }

int set_palette(int entry, int colour) {
    if (entry < 0 || entry > 15 || colour < 0 || colour > 63) return -1;
    state.palette_shadow[static_cast<size_t>(entry)] = static_cast<uint8_t>(colour);
    video().palette[static_cast<size_t>(entry)] = static_cast<uint8_t>(colour);
    host_screen_written();
    return 0;
}

int set_border(int colour) {
    if (current_mode() != 13) return -1;
    video().border_colour = static_cast<uint8_t>(colour & 63);
    host_screen_written();
    return 0;
}

void install_hercules_driver(int config_switch) {
    install(hercules_driver);
    video().hercules_switch = static_cast<uint8_t>(config_switch == 0 ? 0 : config_switch == 1 ? 1 : 3);
}

void install_cga_driver() { install(cga_driver); }

void install_planar_driver() { install(planar_driver); }

void hercules_graphics(int on) {
    hercules_display(on != 0);
    if (on != 0) video().mode = 6;
    host_mode_changed();
}

int vega_present() { return 1; }

void graphics_reset_for_tests() {
    state = GraphicsState{};
    for (int slot = 0; slot < font_slots; ++slot) free_font(slot);
}
