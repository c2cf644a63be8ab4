// The text filter: eight clean-ups of a typed text, chosen by the bits of a mask and
// applied in this order:
//   1 remove every blank            16 remove trailing blanks
//   2 keep only letters and blanks  32 reduce each run of blanks to one
//   4 keep only digits and blanks   64 lower case to upper case
//   8 remove leading blanks        128 upper case to lower case
// A blank is code 32 only; the letters are A to Z and a to z.
#pragma once

#include <string>
#include <vector>

constexpr int filter_no_blanks = 1;
constexpr int filter_letters = 2;
constexpr int filter_digits = 4;
constexpr int filter_leading = 8;
constexpr int filter_trailing = 16;
constexpr int filter_runs = 32;
constexpr int filter_upper = 64;
constexpr int filter_lower = 128;

std::string filter_text(const std::string& in, int mask);
// The text without any of its blanks (mask 1).
inline std::string remove_blanks(const std::string& text) { return filter_text(text, filter_no_blanks); }

// A text broken into lines of at most width characters for a screen: at blanks where
// it can be (the blank that breaks a line goes), a word longer than a line cut where the
// line ends.  An empty text gives no line.
std::vector<std::string> wrap_text(const std::string& text, size_t width);
