// Comma-separated files for the kel tool: a header row naming the columns, then one row
// per line.  Fields may be quoted ("..." with "" for a quote); blank lines are skipped;
// a byte-order mark and Windows line ends are accepted.  Numbers are read exactly from
// their decimal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
    int line = 0;  // 1-based line number in the file
    std::vector<std::string> fields;
};

struct CsvFile {
    std::string name;  // as the user gave it, for messages
    int header_line = 0;
    std::vector<std::string> header;
    std::vector<CsvRow> rows;
};

// false with error "NAME:LINE: reason" (or "NAME: reason") when the file cannot be read
// or its quoting is broken, or when it has no header row.
bool read_csv_file(const std::string& path, CsvFile* out, std::string* error);
bool parse_csv_text(const std::string& name, std::string_view text, CsvFile* out, std::string* error);

// The column whose header equals name as column_key compares them, or -1.
int csv_column(const CsvFile& file, std::string_view name);
// A header name as columns are compared: lower case, without blanks, underscores, dots
// and angle brackets, so "Adv Volume", "adv_volume", "Adv.Volume" and "<ADV_VOLUME>" are
// one name.
std::string column_key(std::string_view name);

// A cell that says it holds no figure: empty, "null", "NaN", "." or "-" (in any case).
bool no_figure(std::string_view text);

// Text from a file as a message shows it: at most 40 characters (then "..."), and any
// byte that is not a printable ASCII character as \xNN.
std::string shown_text(std::string_view text);

// A non-negative decimal number "123", "123.45", ".5", "1,234,567.5" (no sign or
// exponent; thousands separators only between groups of three digits of the whole
// part) as digits / 10^scale; at most 18 significant digits.
struct DecimalNumber {
    int64_t digits = 0;
    int scale = 0;
};
bool parse_decimal(std::string_view text, DecimalNumber* out);
// Rounded half up to an integer after multiplying by 10^shift (shift may be negative);
// false when the result does not fit 64 bits.
bool decimal_to_integer(const DecimalNumber& n, int shift, int64_t* out);
