/*
 * Builds the text of the tool's tables and JSON. Both padding functions measure through
 * shown_width, so a character of several bytes takes one cell, and both number writers take NaN as
 * a figure without a value.
 */
#include "tools/kel/kel_text.h"

#include <cmath>

size_t shown_width(const std::string& s) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: of the three bytes of
    // "≥" (E2 89 A5) only the first adds one.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

std::string padded(const std::string& s, size_t width) {
    const size_t w = shown_width(s);
    return w >= width ? s : s + std::string(width - w, ' ');
}

std::string right_aligned(const std::string& s, size_t width) {
    const size_t w = shown_width(s);
    return w >= width ? s : std::string(width - w, ' ') + s;
}

std::string number_or_dash(double v, const char* format) {
    if (std::isnan(v)) return "-";
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void write_json_number(std::FILE* out, double v) {
    if (std::isnan(v)) std::fputs("null", out);
    else std::fprintf(out, "%.6f", v);
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, a UTF-8 byte above 127 would be negative and pass for a control
        // character below; unsigned, it is copied as it is.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string cents_text(int32_t cents) {
    char text[24];
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    return text;
}

std::string and_list(const std::vector<std::string>& items) {
    std::string out;
    for (size_t k = 0; k < items.size(); ++k)
        out += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
    return out;
}
