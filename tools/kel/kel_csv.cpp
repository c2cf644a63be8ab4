/*
 * Reads comma-separated text into a header and rows of text fields, and turns the decimal text of
 * a cell into an exact integer. read_csv_file loads the whole file into memory and hands it to
 * parse_csv_text, which splits it in one pass. csv_column then gives a field's index by header
 * name, and parse_decimal followed by decimal_to_integer converts a cell without floating point. A
 * row keeps as many fields as its line has, so an index from csv_column must be checked against
 * that row's own field count.
 */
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

}  // namespace

bool parse_csv_text(const std::string& name, std::string_view text, CsvFile* out, std::string* error) {
    out->name = name;
    out->header.clear();
    out->rows.clear();
    // A UTF-8 byte-order mark left in place would become part of the first column's name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t pos = 0;
    int line = 1;
    bool have_header = false;
    while (pos < text.size()) {
        CsvRow row;
        // The line on which the row starts; a quoted field may hold line breaks, so a row can span
        // several lines.
        row.line = line;
        std::string field;
        bool quoted = false, was_quoted = false, row_done = false;
        while (!row_done) {
            if (pos >= text.size()) {
                if (quoted) {
                    *error = name + ":" + std::to_string(row.line) + ": a quoted field is never closed";
                    return false;
                }
                // The last row needs no line end; the field gathered so far is stored after the
                // loop.
                row_done = true;
                break;
            }
            const char c = text[pos++];
            if (quoted) {
                if (c == '"') {
                    // Inside quotes a doubled quote stands for one: "a""b" gives a"b. A single
                    // quote closes the field.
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
                // Blanks inside quotes are kept, those around a plain field are dropped.
                row.fields.push_back(was_quoted ? field : trimmed(field));
                field.clear();
                was_quoted = false;
            } else if (c == '\n' || c == '\r') {
                // CR LF counts as one line end, and so does a CR alone.
                if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
                ++line;
                row_done = true;
            } else {
                if (was_quoted && c != ' ' && c != '\t') {
                    *error = name + ":" + std::to_string(row.line) + ": text after a closing quote";
                    return false;
                }
                // Blanks between a closing quote and the next comma are dropped.
                if (!was_quoted) field += c;
            }
        }
        row.fields.push_back(was_quoted ? field : trimmed(field));
        // A line holding only "" is a row with one empty field, not a blank line; a line holding
        // only a comma has two fields and is a row too.
        const bool blank = row.fields.size() == 1 && row.fields[0].empty() && !was_quoted;
        if (blank) continue;
        if (!have_header) {
            out->header_line = row.line;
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
    // Binary mode leaves the line ends as they are in the file, for parse_csv_text to handle.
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

std::string column_key(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '_' || c == '.' || c == '<' || c == '>') continue;
        key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return key;
}

bool no_figure(std::string_view text) {
    std::string lower;
    for (const char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.empty() || lower == "null" || lower == "nan" || lower == "." || lower == "-";
}

int csv_column(const CsvFile& file, std::string_view name) {
    const std::string key = column_key(name);
    // When two headers have the same key, the leftmost column wins.
    for (size_t k = 0; k < file.header.size(); ++k)
        if (column_key(file.header[k]) == key) return static_cast<int>(k);
    return -1;
}

std::string shown_text(std::string_view text) {
    constexpr size_t most = 40;
    std::string out;
    // The limit counts bytes of the input, so text full of escaped bytes comes out longer than 40
    // characters.
    for (size_t k = 0; k < text.size() && k < most; ++k) {
        // Unsigned, so that a byte above 0x7F gives a valid index into hex.
        const auto c = static_cast<unsigned char>(text[k]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (text.size() > most) out += "...";
    return out;
}

bool parse_decimal(std::string_view text, DecimalNumber* out) {
    // Thousands separators: a first group of one to three digits, then groups of three.
    if (text.find(',') != std::string_view::npos) {
        const size_t point = text.find('.');
        const std::string_view whole = text.substr(0, point);
        std::string plain;
        size_t group = 0;
        for (size_t k = 0; k < whole.size(); ++k) {
            if (whole[k] == ',') {
                // A comma needs one to three digits before it. plain is longer than group only
                // from the second comma on, where exactly three are required: 1,234,567 passes,
                // 1,23,456 does not.
                if (group == 0 || group > 3 || (plain.size() > group && group != 3)) return false;
                group = 0;
                continue;
            }
            plain += whole[k];
            ++group;
        }
        if (group != 3) return false;
        if (point != std::string_view::npos) plain += text.substr(point);
        // Refuses commas after the point, and makes sure the call below does not come back into
        // this branch.
        if (plain.find(',') != std::string::npos) return false;
        return parse_decimal(plain, out);
    }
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
        // Leading zeros use up none of the 18 digits, but those after the point still move the
        // scale: 0.05 gives digits 5 and scale 2.
        if (digits == 0 && c == '0') {
            if (point) ++scale;
            continue;
        }
        // Eighteen digits stay below 10^18, so digits cannot overflow 64 bits. Trailing zeros
        // count as significant.
        if (++significant > 18) return false;
        digits = digits * 10 + (c - '0');
        if (point) ++scale;
    }
    // A lone point or empty text has no digit and is no number, while 0 is one.
    if (!any) return false;
    out->digits = digits;
    out->scale = scale;
    return true;
}

bool decimal_to_integer(const DecimalNumber& n, int shift, int64_t* out) {
    __int128 value = n.digits;
    // The power of ten still to apply: 12.345 with shift 2 has digits 12345 and scale 3, so the
    // exponent is -1 and the result 1235.
    int exponent = shift - n.scale;
    for (; exponent > 0; --exponent) {
        value *= 10;
        // Checked at each step, so the 128-bit product cannot overflow however large the shift.
        if (value > static_cast<__int128>(INT64_MAX)) return false;
    }
    if (exponent < 0) {
        __int128 divisor = 1;
        // Stops once the divisor passes 64 bits; an exponent still negative then means that the
        // value is divided by at least 10^20 and rounds to 0.
        for (; exponent < 0 && divisor <= static_cast<__int128>(INT64_MAX); ++exponent) divisor *= 10;
        if (exponent < 0) {
            *out = 0;  // far below one half
            return true;
        }
        // Adding half the divisor before the truncating division rounds half up, which holds
        // because the digits are not negative.
        value = (value + divisor / 2) / divisor;  // half up
    }
    *out = static_cast<int64_t>(value);
    return true;
}
