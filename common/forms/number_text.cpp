/*
 * Converts between the text of a number field and its value, and prepares numbers for display. The
 * readers skip leading blanks, take an optional minus, digits and a decimal point, and stop at the
 * first other character. They do not accept the commas that format_number inserts, "1,234" being
 * read as 1, so a caller has to keep the plain text for calculation.
 */
#include "common/forms/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Copies text into a buffer of capacity bytes, cut to fit.
void copy_text(char* to, const char* from, int capacity) {
    if (capacity <= 0) return;
    const size_t room = static_cast<size_t>(capacity - 1);
    const size_t n = std::min(std::strlen(from), room);
    // memmove allows the two texts to overlap.
    std::memmove(to, from, n);
    to[n] = '\0';
}

// Needs cells + 1 bytes in text. A longer string loses its left end: "12345" in 4 cells becomes
// "2345".
void right_align(char* text, int cells, const std::string& shown) {
    std::string out(static_cast<size_t>(cells), ' ');
    const size_t n = std::min(shown.size(), out.size());
    out.replace(out.size() - n, n, shown, shown.size() - n, n);
    std::memcpy(text, out.c_str(), out.size() + 1);
}

}  // namespace

double number_value(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    // The span of the number: sign, digits, one point, digits.  from_chars reads it the
    // same under every locale, so a decimal comma setting never changes a value.
    const char* end = p;
    if (*end == '-') ++end;
    bool digits = false;
    while (is_digit(*end)) ++end, digits = true;
    if (*end == '.') {
        ++end;
        while (is_digit(*end)) ++end, digits = true;
    }
    // Blank text, a lone "-" or a lone "." counts as 0.
    if (!digits) return 0;
    double value = 0;
    const char* from = p;
    bool negative = false;
    if (*from == '-') {
        negative = true;
        ++from;
    }
    // A number too large for a double leaves value at its initial 0.
    std::from_chars(from, end, value, std::chars_format::fixed);
    return negative ? -value : value;
}

// Reads the amount in whole hundredths with integer arithmetic, avoiding binary fractions.
// "12.345" gives 1200 + 30 + 4, and the third decimal raises it to 1235; a minus is applied last,
// so halves round away from zero.
int64_t hundredths_of_text(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    constexpr int64_t held = 10'000'000'000'000'000;  // far past any price a form takes
    int64_t cents = 0;
    while (is_digit(*p)) {
        // Further digits are skipped once the limit is reached, so the multiplication by 10 cannot
        // overflow.
        if (cents < held) cents = cents * 10 + (*p - '0') * 100;
        ++p;
    }
    if (*p == '.') {
        ++p;
        // The first two decimals are cents; the third decides the rounding.
        for (int64_t weight = 10; weight >= 1 && is_digit(*p); weight /= 10, ++p) cents += (*p - '0') * weight;
        if (is_digit(*p) && *p >= '5') ++cents;
    }
    cents = std::min(cents, held);
    return negative ? -cents : cents;
}

// An out-of-range number is replaced by the limit's own text: "120" with maximum "99.5" becomes
// "99.5". Empty text counts as 0, so a minimum of "1" fills it in.
double clamp_number(const char* maximum, const char* minimum, char* text, int capacity) {
    const double v = number_value(text);
    if (maximum != nullptr && maximum[0] != '\0' && v > number_value(maximum)) copy_text(text, maximum, capacity);
    if (minimum != nullptr && minimum[0] != '\0' && v < number_value(minimum)) copy_text(text, minimum, capacity);
    // Read again so that the result agrees with the text, even if the limit was cut to fit.
    return number_value(text);
}

void format_number(char* text, int length) {
    const int cells = length - 1;
    if (cells <= 0) return;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    // Leading zeros go, except in a plain zero: "007" becomes "7" and "0.5" becomes ".5".
    if (std::strcmp(p, "0") != 0 && std::strcmp(p, "0.00") != 0)
        while (*p == '0') ++p;
    const std::string rest = p;
    const size_t point = rest.find('.');
    const std::string fraction = point == std::string::npos ? "" : rest.substr(point);
    const std::string whole = rest.substr(0, point);

    std::string grouped;
    int in_group = 0;
    for (size_t k = whole.size(); k-- > 0;) {
        // The comma waits for a fourth digit, so "123" gets none in front.
        if (in_group == 3) {
            grouped.insert(grouped.begin(), ',');
            in_group = 0;
        }
        grouped.insert(grouped.begin(), whole[k]);
        ++in_group;
    }
    const std::string sign = negative ? "-" : "";
    const std::string separated = sign + grouped + fraction;
    const std::string plain = sign + rest;
    // Separators are given up before digits: in 6 cells "1,234.5" does not fit, so "1234.5" is
    // shown.
    if (static_cast<int>(separated.size()) <= cells) right_align(text, cells, separated);
    else if (static_cast<int>(plain.size()) <= cells) right_align(text, cells, plain);
    else right_align(text, cells, separated);  // longer than its field: the right-hand digits
}

std::string format_value(double x) {
    if (!std::isfinite(x)) return "0.00";
    if (x < 0) return "-" + format_value(-x);
    double whole = std::trunc(x);
    int cents = static_cast<int>(((x - whole) + 0.005) * 100);
    // Rounding can reach a full unit: 2.999 gives 100 hundredths, which carry over to "3.00".
    if (cents >= 100) {
        whole += 1;
        cents = 0;
    }
    // The largest double has 309 digits before the point, so 400 bytes are enough.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f.%02d", whole, cents);
    return text;
}
