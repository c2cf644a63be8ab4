#include "tools/kel/kel_csv.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

}  // namespace

bool parse_csv_text(const std::string& name, std::string_view text, CsvFile* out, std::string* error) {
    out->name = name;
    out->header.clear();
    out->rows.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t pos = 0;
    int line = 1;
    bool have_header = false;
    while (pos < text.size()) {
        CsvRow row;
        row.line = line;
        std::string field;
        bool quoted = false, was_quoted = false, row_done = false;
        while (!row_done) {
            if (pos >= text.size()) {
                if (quoted) {
                    *error = name + ":" + std::to_string(row.line) + ": a quoted field is never closed";
                    return false;
                }
                row_done = true;
                break;
            }
            const char c = text[pos++];
            if (quoted) {
                if (c == '"') {
                    if (pos < text.size() && text[pos] == '"') {
                        field += '"';
                        ++pos;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') ++line;
                    field += c;
                }
            } else if (c == '"' && trimmed(field).empty() && !was_quoted) {
                quoted = was_quoted = true;
                field.clear();
            } else if (c == ',') {
                row.fields.push_back(was_quoted ? field : trimmed(field));
                field.clear();
                was_quoted = false;
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
                ++line;
                row_done = true;
            } else {
                if (was_quoted && c != ' ' && c != '\t') {
                    *error = name + ":" + std::to_string(row.line) + ": text after a closing quote";
                    return false;
                }
                if (!was_quoted) field += c;
            }
        }
        row.fields.push_back(was_quoted ? field : trimmed(field));
        const bool blank = row.fields.size() == 1 && row.fields[0].empty() && !was_quoted;
        if (blank) continue;
        if (!have_header) {
            out->header = row.fields;
            have_header = true;
        } else {
            out->rows.push_back(std::move(row));
        }
    }
    if (!have_header) {
        *error = name + ": the file is empty (a header row naming the columns is needed)";
        return false;
    }
    return true;
}

bool read_csv_file(const std::string& path, CsvFile* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        *error = path + ": cannot be read";
        return false;
    }
    return parse_csv_text(path, all.str(), out, error);
}

int csv_column(const CsvFile& file, std::string_view name) {
    for (size_t k = 0; k < file.header.size(); ++k)
        if (same_name(trimmed(file.header[k]), name)) return static_cast<int>(k);
    return -1;
}

bool parse_decimal(std::string_view text, DecimalNumber* out) {
    int64_t digits = 0;
    int scale = 0, significant = 0;
    bool point = false, any = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        any = true;
        if (digits == 0 && c == '0') {
            if (point) ++scale;
            continue;
        }
        if (++significant > 18) return false;
        digits = digits * 10 + (c - '0');
        if (point) ++scale;
    }
    if (!any) return false;
    out->digits = digits;
    out->scale = scale;
    return true;
}

bool decimal_to_integer(const DecimalNumber& n, int shift, int64_t* out) {
    __int128 value = n.digits;
    int exponent = shift - n.scale;
    for (; exponent > 0; --exponent) {
        value *= 10;
        if (value > static_cast<__int128>(INT64_MAX)) return false;
    }
    if (exponent < 0) {
        __int128 divisor = 1;
        for (; exponent < 0 && divisor <= static_cast<__int128>(INT64_MAX); ++exponent) divisor *= 10;
        if (exponent < 0) {
            *out = 0;  // far below one half
            return true;
        }
        value = (value + divisor / 2) / divisor;  // half up
    }
    *out = static_cast<int64_t>(value);
    return true;
}
