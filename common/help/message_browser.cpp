#include "common/help/message_browser.h"

#include "common/files/system_parameters.h"
#include "common/graphics/drawing.h"
#include "common/graphics/fonts.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/help/help_viewer.h"
#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The screen under the windows of a browse and under the hint strip.  They live for
// the whole run: a browse ended by picking a message leaves them for the browse that
// follows it, which puts them back.
struct SavedArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<uint8_t> pixels;
};
// In the order they were saved: the hint strip and the first window, then any later
// window that reached outside them.  Each was saved while the screen differed from the
// caller's only inside the areas before it, so putting them back last to first gives
// the caller's screen exactly.
std::vector<SavedArea> saved;

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Metrics {
    float w = 8, h = 14;
};

Metrics metrics() {
    Metrics m;
    screen_metrics(graphics().display_class, nullptr, nullptr, &m.w, &m.h);
    return m;
}

int px(float v) { return static_cast<int>(v); }

// A message's window, its rows and columns taken as text cells of the graphics screen;
// the bottom three pixel rows of its last cell row stay uncovered.
Rect window_rect(const MessageGeometry& g, const Metrics& m) {
    return {px(static_cast<float>(g.left - 1) * m.w), px(static_cast<float>(g.top - 1) * m.h),
            px(static_cast<float>(g.right) * m.w), px(static_cast<float>(g.bottom) * m.h) - 3};
}

// The strip under the charts where the keys of the browse are named.
Rect hint_rect(const Metrics& m) {
    return {0, graphics().display_class == 1 ? 179 : 315, px(64 * m.w), px(25 * m.h)};
}

void save(const Rect& r) {
    const int32_t bytes = save_size(current_mode(), r.x0, r.y0, r.x1, r.y1);
    if (bytes <= 0) return;
    SavedArea a{r.x0, r.y0, r.x1, r.y1, std::vector<uint8_t>(static_cast<size_t>(bytes))};
    save_box(r.x0, r.y0, r.x1, r.y1, a.pixels.data());
    saved.push_back(std::move(a));
}

bool inside_saved(const Rect& r) {
    for (const SavedArea& a : saved)
        if (r.x0 >= a.x0 && r.y0 >= a.y0 && r.x1 <= a.x1 && r.y1 <= a.y1) return true;
    return false;
}

void restore_saved() {
    for (size_t k = saved.size(); k-- > 0;) restore_box(saved[k].x0, saved[k].y0, saved[k].pixels.data(), 1);
    saved.clear();
    saved.shrink_to_fit();
}

void clear(const Rect& r) { fill_box(r.x0, r.y0, r.x1, r.y1, program().parameters.colour_scheme.screen_bg); }

// The lines stand out in the selection colour where the display can show it.
int line_colour() {
    const ColourScheme& c = program().parameters.colour_scheme;
    return program().colour_display == 1 && c.plot_selection != c.screen_bg ? c.plot_selection : c.plot_data;
}

void draw_message(const MessageGeometry& g, const MessageLines& lines, const Metrics& m) {
    clear(window_rect(g, m));
    if (lines.empty()) return;
    const int colour = line_colour();
    const int x = px(static_cast<float>(g.left) * m.w);
    // A message of only its header line shows the header: the lines form a ring.
    size_t k = lines.size() > 1 ? 1 : 0;
    for (int n = 0; n < g.bottom - g.top - 1; ++n) {
        const int row = g.top + 1 + n;
        // A line longer than the window (only a damaged file has one) is cut at its edge.
        const std::string text = lines[k].text.substr(0, static_cast<size_t>(std::max(0, g.right - g.left)));
        draw_text(0, text.c_str(), colour, x, px(static_cast<float>(row) * m.h) - 2);
        if (lines[k].mark == '>') break;
        k = (k + 1) % lines.size();
    }
}

void draw_hint(int count, int style, const char* hint, const Metrics& m) {
    clear(hint_rect(m));
    const char* text = count < 2 || hint == nullptr ? "Press ESCape to quit." : hint;
    const float column = count < 2 ? 5.0f : style == browse_plain ? 3.0f : 20.0f;
    // A hint longer than the strip leaves from its column moves left until it ends
    // within it: what stood beyond the strip was never saved, and would not come back.
    const Font* font = font_in_slot(0);
    const int width = static_cast<int>(std::strlen(text)) * (font != nullptr ? font->width : 8);
    const int x = std::max(0, std::min(px(column * m.w), hint_rect(m).x1 - width));
    draw_text(0, text, program().parameters.colour_scheme.screen_fg, x, px(25 * m.h) - 2);
}

// The next entry of the list from index in the direction of step (wrapping at both
// ends); step 0 stays.  -1 when the list holds no positive entry.
int next_entry(const int16_t* list, int count, int index, int step) {
    for (int tries = 0; tries <= count; ++tries) {
        index += step;
        if (index < 0) index = count - 1;
        if (index >= count) index = 0;
        if (list[index] > 0) return index;
        if (step == 0) step = 1;
    }
    return -1;
}

int positive_entries(const int16_t* list, int count) {
    int n = 0;
    for (int k = 0; k < count; ++k)
        if (list[k] > 0) ++n;
    return n;
}

}  // namespace

int browse_messages(const int16_t* list, int count, int style, const char* hint) {
    const int handle = open_help_file();
    if (handle < 0) return handle;
    const Metrics m = metrics();
    const int listed = list != nullptr && count > 0 ? positive_entries(list, count) : 0;

    bool shown = false, picked = false;
    MessageGeometry g;  // the window on screen
    MessageLines lines;
    int index = -1, step = 1;
    // Every listed number missing from the file would send the walk round for ever: a
    // whole round of misses ends the browse.
    int misses = 0;
    while (listed > 0) {
        index = next_entry(list, count, index, step);
        if (index < 0) break;
        MessageGeometry next;
        if (read_message(handle, list[index], &next, &lines) != 0) {
            if (++misses > listed) break;
            if (step == 0) step = 1;
            continue;
        }
        misses = 0;
        const Rect window = window_rect(next, m);
        if (!shown) {
            if (style != browse_after_pick) {
                saved.clear();
                save(window);
                save(hint_rect(m));
            }
        } else if (next.top != g.top || next.bottom != g.bottom || next.left != g.left || next.right != g.right) {
            clear(window_rect(g, m));
        }
        // A window reaching outside what is saved is saved too, so that the end of the
        // browse gives back the whole screen (a browse after a pick with nothing saved
        // gives back nothing).
        if (!saved.empty() && !inside_saved(window)) save(window);
        if (!shown) {
            draw_hint(count, style, hint, m);
            shown = true;
        }
        g = next;
        draw_message(g, lines, m);

        int code = 0;
        const int extended = read_key(&code);
        if (extended != 0 && code == key_pgdn) step = 1;
        else if (extended != 0 && code == key_pgup) step = -1;
        else if (extended != 0 && code == key_f1 && style == browse_pick) {
            picked = true;
            break;
        } else if (extended == 0 && code == key_esc) break;
        else step = 0;
    }

    if (!picked) {
        if (shown) {
            clear(window_rect(g, m));
            clear(hint_rect(m));
        }
        // A browse that follows a pick puts back what the pick left saved, even when it
        // had nothing of its own to show.
        if (shown || style == browse_after_pick) restore_saved();
    }
    (void)dos_close(handle);
    return picked ? 1 : 0;
}
