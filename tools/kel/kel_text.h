// Text the kel tool writes: table cells measured in characters as a terminal shows them
// (UTF-8, so "≥" is one), numbers that may have no value, and JSON numbers and strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The characters of a UTF-8 text.
size_t shown_width(const std::string& s);
// s with blanks after it (padded) or before it (right_aligned) up to width characters;
// a longer text is left whole.
std::string padded(const std::string& s, size_t width);
std::string right_aligned(const std::string& s, size_t width);
// v in a printf format, or "-" for NaN (a figure without a value).
std::string number_or_dash(double v, const char* format);
// v with six decimals, or null for NaN.
void write_json_number(std::FILE* out, double v);
// Whole hundredths as a price with two decimals: 201234 is "2012.34".
std::string cents_text(int32_t cents);
// "a", "a and b", "a, b and c".
std::string and_list(const std::vector<std::string>& items);
// s as a JSON string, in quotes: quote, backslash and control characters escaped.
std::string json_string(const std::string& s);
