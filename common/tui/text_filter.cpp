#include "common/tui/text_filter.h"

namespace {

// Cleans typed text by mask bits and breaks text into screen lines. filter_text first drops
// characters, then trims the ends, then shortens runs of blanks and changes case last, so each
// step works on the result of the one before.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string filter_text(const std::string& in, int mask) {
    std::string s;
    for (char c : in) {
        if ((mask & filter_no_blanks) && c == ' ') continue;
        if ((mask & filter_letters) && c != ' ' && !is_letter(c)) continue;
        if ((mask & filter_digits) && c != ' ' && !is_digit(c)) continue;
        s += c;
    }
    // A text of blanks alone has no first non-blank, so the whole of it is erased.
    if (mask & filter_leading) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    if (mask & filter_trailing) {
        const size_t last = s.find_last_not_of(' ');
        s.erase(last == std::string::npos ? 0 : last + 1);
    }
    if (mask & filter_runs) {
        std::string out;
        for (char c : s)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        s = out;
    }
    // With both case bits set the result is lower case, because the second test sees the letter
    // already raised.
    for (char& c : s) {
        if ((mask & filter_upper) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((mask & filter_lower) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Width 0 gives no lines, as the loop could not advance. With width 5, "abc defgh" breaks at the
// blank at 3 into "abc" and "defgh".
std::vector<std::string> wrap_text(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return lines;
    size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at <= width) {
            lines.push_back(text.substr(at));
            break;
        }
        // The last blank that lets the line end within the width, or a hard cut.
        size_t cut = text.rfind(' ', at + width);
        // A blank at the very start of the line would give an empty line, so it counts as no break
        // and the text is cut at the width.
        if (cut == std::string::npos || cut <= at) {
            lines.push_back(text.substr(at, width));
            at += width;
        } else {
            lines.push_back(text.substr(at, cut - at));
            at = cut + 1;
        }
    }
    return lines;
}
