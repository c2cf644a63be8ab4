/*
 * Keeps a text record of the picture in two vectors of the VideoState it is handed. Drawing and
 * restoring both add entries through one helper, which leaves at most one text per pen position
 * and puts the newest at the end. Saving copies entries relative to the rectangle's corner, and
 * restoring shifts them by the new corner. The UTF-8 listing only reads the live list.
 */
#include "common/host/graphics_texts.h"

#include "common/host/cp437.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t remembered_saves = 64;

bool inside(const GraphicsText& t, int x0, int y0, int x1, int y1) {
    return t.x >= x0 && t.x <= x1 && t.y >= y0 && t.y <= y1;
}

void drop_inside(std::vector<GraphicsText>& texts, int x0, int y0, int x1, int y1) {
    std::erase_if(texts, [&](const GraphicsText& t) { return inside(t, x0, y0, x1, y1); });
}

void add(std::vector<GraphicsText>& texts, GraphicsText text) {
    std::erase_if(texts, [&](const GraphicsText& t) { return t.x == text.x && t.y == text.y; });
    texts.push_back(std::move(text));
}

}  // namespace

void note_graphics_text(VideoState& v, int x, int y, const char* text) {
    add(v.graphics_texts, GraphicsText{static_cast<int16_t>(x), static_cast<int16_t>(y), text});
}

void cover_graphics_texts(VideoState& v, int x0, int y0, int x1, int y1) { drop_inside(v.graphics_texts, x0, y0, x1, y1); }

void clear_graphics_texts(VideoState& v) { v.graphics_texts.clear(); }

void save_graphics_texts(VideoState& v, const uint8_t* buffer, int x0, int y0, int x1, int y1) {
    // Erasing first moves a buffer saved again to the newest end, and keeps the limit below from
    // dropping another buffer's entry for it.
    std::erase_if(v.saved_texts, [&](const SavedTexts& s) { return s.buffer == buffer; });
    if (v.saved_texts.size() >= remembered_saves) v.saved_texts.erase(v.saved_texts.begin());
    SavedTexts saved{buffer, {}};
    for (const GraphicsText& t : v.graphics_texts)
        if (inside(t, x0, y0, x1, y1))
            saved.texts.push_back(GraphicsText{static_cast<int16_t>(t.x - x0), static_cast<int16_t>(t.y - y0), t.text});
    v.saved_texts.push_back(std::move(saved));
}

void restore_graphics_texts(VideoState& v, const uint8_t* buffer, int x, int y, int width, int height) {
    // Corners are inclusive, hence the minus 1: x 10 and width 5 cover 10 to 14. The drop happens
    // even when no save is found below.
    drop_inside(v.graphics_texts, x, y, x + width - 1, y + height - 1);
    const auto saved = std::find_if(v.saved_texts.begin(), v.saved_texts.end(),
                                    [&](const SavedTexts& s) { return s.buffer == buffer; });
    if (saved == v.saved_texts.end()) return;
    for (const GraphicsText& t : saved->texts)
        add(v.graphics_texts, GraphicsText{static_cast<int16_t>(x + t.x), static_cast<int16_t>(y + t.y), t.text});
}

std::string graphics_texts_utf8(const VideoState& v) {
    std::string out;
    for (const GraphicsText& t : v.graphics_texts) {
        // The longest case, -32768 twice with two spaces, is 14 characters plus the terminator, so
        // it fits.
        char position[16];
        std::snprintf(position, sizeof position, "%d %d ", t.x, t.y);
        out += position;
        for (const char ch : t.text) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(ch)));
        out += '\n';
    }
    return out;
}
