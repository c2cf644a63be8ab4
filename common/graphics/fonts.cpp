/*
 * Keeps fonts in a table of slots that owns them, filled from the host's glyph tables or from a
 * DOS file that is read whole and checked before it is stored. load_font does not replace a font,
 * so an occupied slot must go through free_font first. Callers take a font from font_in_slot and
 * pass it to glyph_width and glyph_row, which turn a character code into an offset from the font's
 * first character.
 */
#include "common/graphics/fonts.h"

#include "common/host/font_tables.h"
#include "common/host/dos_files.h"

#include <array>
#include <cctype>
#include <memory>
#include <string>

namespace {

std::array<std::unique_ptr<Font>, font_slots> slots;

struct BuiltIn {
    const char* name;
    const uint8_t* glyphs;
    uint8_t height, baseline, span;
};

// "IBMROM" is the ROM's 128 characters, yet 0 to 128 count as drawable; the table
// behind it holds all 256, so character 128 draws its code page 437 glyph rather than
// whatever followed the ROM table.
constexpr BuiltIn built_ins[] = {
    {"IBMROM", cp437_8x8, 8, 6, 128},
    {"EGA8X8", cp437_8x8, 8, 6, 255},
    {"EGA8X14", cp437_8x14, 14, 12, 255},
    {"VGA8X16", cp437_8x16, 16, 14, 255},
};

std::string upper(const char* text) {
    std::string out(text);
    // std::toupper is undefined for negative values, which a plain char above 127 may have, hence
    // the cast.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::unique_ptr<Font> built_in(const BuiltIn& b) {
    auto f = std::make_unique<Font>();
    f->baseline = b.baseline;
    f->span = b.span;
    f->first = 0;
    f->proportional = 0;
    f->width = 8;
    f->height = b.height;
    f->row_bytes = 1;
    f->glyph_bytes = b.height;
    f->space_width = 8;
    f->extra_spacing = 0;
    f->cell_height = b.height;
    f->glyphs = b.glyphs;
    f->glyph_count = 256;
    return f;
}

constexpr long max_font_file_bytes = 1 << 20;

// The whole file, or false when it cannot be read.
bool read_whole(int handle, std::vector<uint8_t>* data) {
    // The limit is checked before the buffer is sized, so a huge file cannot force a huge
    // allocation.
    const long size = dos_file_size(handle);
    if (size < 0 || size > max_font_file_bytes) return false;
    data->resize(static_cast<size_t>(size));
    // An empty file counts as read; both parsers then refuse it as too short.
    return size == 0 || dos_read_at(handle, 0, data->data(), size) == size;
}

std::unique_ptr<Font> read_generator_image(const std::vector<uint8_t>& data) {
    const size_t rows = data.size() / 256;
    // 3584 bytes give 14 rows and so baseline 12; 8192 bytes, 32 rows, is the largest image
    // accepted.
    if (data.size() % 256 != 0 || rows < 1 || rows > 32) return nullptr;
    auto f = std::make_unique<Font>();
    f->height = static_cast<uint8_t>(rows);
    // With a single row, rows - 2 would wrap and store 255 as the baseline.
    f->baseline = static_cast<uint8_t>(rows >= 2 ? rows - 2 : 0);
    f->span = 255;
    f->width = 8;
    f->row_bytes = 1;
    f->glyph_bytes = static_cast<uint16_t>(rows);
    f->space_width = 8;
    f->cell_height = static_cast<uint8_t>(rows);
    f->file_glyphs = data;
    // Points into this Font's own vector, so a copied Font would still point at the original's
    // data; moving the unique_ptr leaves it valid.
    f->glyphs = f->file_glyphs.data();
    f->glyph_count = 256;
    return f;
}

std::unique_ptr<Font> read_font_record(const std::vector<uint8_t>& data) {
    constexpr size_t header_bytes = 13;
    if (data.size() < header_bytes) return nullptr;
    auto f = std::make_unique<Font>();
    f->baseline = data[0];
    f->span = data[1];
    f->first = data[2];
    f->proportional = data[3];
    f->width = data[4];
    f->height = data[5];
    f->row_bytes = static_cast<uint16_t>(data[6] | data[7] << 8);
    f->glyph_bytes = static_cast<uint16_t>(data[8] | data[9] << 8);
    f->space_width = data[10];
    f->extra_spacing = data[11];
    f->cell_height = data[12];
    // glyph_row relies on these limits: glyph_bytes may be larger than height times row_bytes, but
    // if it were smaller the last rows would run into the next glyph or past the data.
    if (f->proportional > 1 || f->height < 1 || f->height > 64 || f->row_bytes < 1 || f->row_bytes > 8 ||
        f->glyph_bytes < static_cast<size_t>(f->height) * f->row_bytes)
        return nullptr;
    const size_t count = static_cast<size_t>(f->span) + 1;
    // No glyph may be wider than its row holds: 2 bytes a row allow 16 pixels.
    const size_t max_width = static_cast<size_t>(f->row_bytes) * 8;
    size_t at = header_bytes;
    if (f->proportional == 1) {
        if (data.size() < at + count) return nullptr;
        f->widths.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + count));
        for (uint8_t w : f->widths)
            if (w > max_width) return nullptr;
        at += count;
    } else if (f->width > max_width) {
        return nullptr;
    }
    const size_t glyph_data = count * f->glyph_bytes;
    // Bytes after the last glyph are ignored. A fixed-width font with span 95 and 14-byte glyphs
    // needs 13 + 96 * 14 = 1357 bytes.
    if (data.size() < at + glyph_data) return nullptr;
    f->file_glyphs.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + glyph_data));
    f->glyphs = f->file_glyphs.data();
    f->glyph_count = count;
    return f;
}

// The extension after the last dot of the last path element, upper case.
std::string extension_of(const std::string& name) {
    const size_t slash = name.find_last_of("\\/:");
    const size_t dot = name.find_last_of('.');
    // A dot in a directory name does not count, so A.B\FONT has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot + 1);
}

}  // namespace

int load_font(int slot, const char* name) {
    if (slot < 0 || slot >= font_slots) return -1;
    std::unique_ptr<Font>& s = slots[static_cast<size_t>(slot)];
    if (s != nullptr) return -2;
    if (name == nullptr) return -3;
    const std::string upper_name = upper(name);
    for (const BuiltIn& b : built_ins) {
        // The whole name must match, so a built-in name wins over a file called the same, while
        // EGA8X8.FY is looked up as a file.
        if (upper_name == b.name) {
            s = built_in(b);
            return 0;
        }
    }
    const int handle = dos_open(name, dos_read_only);
    if (handle < 0) return -3;
    const std::string kind = extension_of(upper_name);
    const bool generator = kind == "GEN";
    const bool record = kind == "FY" || kind == "FYI" || kind == "SET" || kind == "ESI";
    // The extension is judged only after the open, so a missing file gives -3 whatever its
    // extension.
    if (!generator && !record) {
        dos_close(handle);
        return -4;
    }
    std::vector<uint8_t> data;
    const bool read = read_whole(handle, &data);
    // Closed before the result is tested, so a failed read does not leak the handle.
    dos_close(handle);
    if (!read) return -5;
    std::unique_ptr<Font> f = generator ? read_generator_image(data) : read_font_record(data);
    if (f == nullptr) return -5;
    // The slot is filled only here, after every check, so a failed load leaves it empty.
    s = std::move(f);
    return 0;
}

int free_font(int slot) {
    if (slot < 0 || slot >= font_slots) return -1;
    std::unique_ptr<Font>& s = slots[static_cast<size_t>(slot)];
    if (s == nullptr) return -2;
    s.reset();
    return 0;
}

// The pointer is valid only until free_font empties the slot.
const Font* font_in_slot(int slot) {
    if (slot < 0 || slot >= font_slots) return nullptr;
    return slots[static_cast<size_t>(slot)].get();
}

int glyph_width(const Font& font, int ch) {
    if (font.proportional == 1) {
        // A proportional font gives 0 for a character outside its width table; a fixed-width font
        // gives its width for any character, even one glyph_row refuses.
        const int index = ch - font.first;
        if (index < 0 || static_cast<size_t>(index) >= font.widths.size()) return 0;
        return font.widths[static_cast<size_t>(index)];
    }
    return font.width;
}

const uint8_t* glyph_row(const Font& font, int ch, int row) {
    const int index = ch - font.first;
    // Both limits count: IBMROM has 256 glyphs behind it, but its span of 128 refuses character
    // 129.
    if (index < 0 || index > font.span || static_cast<size_t>(index) >= font.glyph_count) return nullptr;
    if (row < 0 || row >= font.height || font.glyphs == nullptr) return nullptr;
    // In EGA8X14, row 3 of character 65 lies at byte 65 * 14 + 3 = 913.
    return font.glyphs + static_cast<size_t>(index) * font.glyph_bytes + static_cast<size_t>(row) * font.row_bytes;
}
