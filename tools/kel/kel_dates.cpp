/*
 * Turns date text into 16-bit day numbers and back. date_form_of tells the form from the shape of
 * the text alone, parts_in picks year, month and day out of it, and calendar_day checks them and
 * makes the day number. parse_date_in accepts just the form its caller names, while parse_date
 * finds the form itself among three of them. When either fails, it puts a message quoting the text
 * in why.
 */
#include "tools/kel/kel_dates.h"

#include "tools/kel/kel_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The text split into runs of digits, runs of letters and single other characters.
struct Piece {
    enum Kind { digits, letters, other } kind;
    std::string_view text;
};

// 5-Jan-2024 gives five pieces: 5, -, Jan, -, 2024. Each other character is a piece of its own, so
// a doubled separator changes the count and the text fits no form. The pieces are views into text
// and must not outlive it.
std::vector<Piece> pieces_of(std::string_view text) {
    std::vector<Piece> out;
    for (size_t k = 0; k < text.size();) {
        const char c = text[k];
        const bool is_digit = digit(c), is_letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        size_t end = k + 1;
        if (is_digit || is_letter)
            while (end < text.size() && (is_digit ? digit(text[end]) : std::isalpha(static_cast<unsigned char>(text[end])) != 0))
                ++end;
        out.push_back({is_digit ? Piece::digits : is_letter ? Piece::letters : Piece::other, text.substr(k, end - k)});
        k = end;
    }
    return out;
}

// There is no overflow check: parts_in calls it only after date_form_of has limited each run to
// four digits at most.
int number_of(std::string_view digits) {
    int n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

// In calendar order and lower case, as month_of_name takes the month from the position and
// compares lowered text.
constexpr std::array<const char*, 12> month_names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};

// 1 to 12, or 0 for anything but a three-letter month name in any case; date_form_of uses the 0 to
// refuse the form.
int month_of_name(std::string_view name) {
    if (name.size() != 3) return 0;
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t k = 0; k < month_names.size(); ++k)
        if (lower == month_names[k]) return static_cast<int>(k) + 1;
    return 0;
}

// Three numbers separated by one character each: the pieces a, sep, b, sep, c.
bool three_parts(const std::vector<Piece>& p, char separator) {
    // The size is tested first, so the pieces can be indexed. What the three parts themselves hold
    // is left to the caller to check.
    return p.size() == 5 && p[1].kind == Piece::other && p[1].text[0] == separator && p[3].kind == Piece::other &&
           p[3].text[0] == separator;
}

bool digits_between(const Piece& p, size_t least, size_t most) {
    return p.kind == Piece::digits && p.text.size() >= least && p.text.size() <= most;
}

// The year, month and day a text of the form gives (unchecked), or false.
bool parts_in(std::string_view text, DateForm form, int* year, int* month, int* day) {
    // This check guards everything below: the fixed positions and the pieces up to p[4] exist only
    // when the text has the form asked for.
    if (date_form_of(text) != form) return false;
    const std::vector<Piece> p = pieces_of(text);
    switch (form) {
        case DateForm::compact:
            *year = number_of(text.substr(0, 4)), *month = number_of(text.substr(4, 2)), *day = number_of(text.substr(6, 2));
            return true;
        case DateForm::iso:
            *year = number_of(p[0].text), *month = number_of(p[2].text), *day = number_of(p[4].text);
            return true;
        // Both forms put the month first; only the year differs, two digits being widened by
        // two_digit_year.
        case DateForm::us:
        case DateForm::us_short:
            *month = number_of(p[0].text), *day = number_of(p[2].text);
            *year = form == DateForm::us ? number_of(p[4].text) : two_digit_year(number_of(p[4].text));
            return true;
        case DateForm::day_month:
            *day = number_of(p[0].text), *month = month_of_name(p[2].text), *year = number_of(p[4].text);
            return true;
        // Text of no known form passes the first check when none is asked for, and still gives
        // false here.
        case DateForm::none: break;
    }
    return false;
}

bool calendar_day(std::string_view text, int year, int month, int day, int16_t* out, std::string* why) {
    // The month is tested before days_in_month is called with it. 02/30/2024 has the right shape
    // and fails here.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
        *why = "'" + shown_text(text) + "' is no calendar date";
        return false;
    }
    // A 16-bit day number has 65,536 values, about 179 years of days, so a real calendar date can
    // still have none.
    if (!day_of_date(year, month, day, out)) {
        *why = "'" + shown_text(text) + "' lies outside 04/13/1890 to 09/16/2069";
        return false;
    }
    return true;
}

}  // namespace

DateForm date_form_of(std::string_view text) {
    // Tested before splitting, since eight digits in a row would be one single piece.
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), digit)) return DateForm::compact;
    const std::vector<Piece> p = pieces_of(text);
    // three_parts comes first in each test, because it proves that p[0] to p[4] exist. Only the
    // shape counts here: 2024-13-45 is iso and is refused later by calendar_day.
    if (three_parts(p, '-') && digits_between(p[0], 4, 4) && digits_between(p[2], 1, 2) && digits_between(p[4], 1, 2))
        return DateForm::iso;
    if (three_parts(p, '/') && digits_between(p[0], 1, 2) && digits_between(p[2], 1, 2)) {
        if (digits_between(p[4], 4, 4)) return DateForm::us;
        if (digits_between(p[4], 2, 2)) return DateForm::us_short;
    }
    // Shares its separator with iso; the letters in the middle tell them apart.
    if (three_parts(p, '-') && digits_between(p[0], 1, 2) && p[2].kind == Piece::letters && month_of_name(p[2].text) != 0 &&
        digits_between(p[4], 4, 4))
        return DateForm::day_month;
    return DateForm::none;
}

const char* date_form_name(DateForm form) {
    switch (form) {
        case DateForm::compact: return "YYYYMMDD";
        case DateForm::iso: return "YYYY-MM-DD";
        case DateForm::us: return "MM/DD/YYYY";
        case DateForm::us_short: return "MM/DD/YY";
        case DateForm::day_month: return "DD-Mon-YYYY";
        case DateForm::none: break;
    }
    return "no date";
}

// A text in another form is refused even when it is a valid date, so a caller that has settled on
// one form gets no mixture.
bool parse_date_in(std::string_view text, DateForm form, int16_t* out, std::string* why) {
    int year = 0, month = 0, day = 0;
    if (!parts_in(text, form, &year, &month, &day)) {
        *why = "'" + shown_text(text) + "' is not a date in " + date_form_name(form);
        return false;
    }
    return calendar_day(text, year, month, day, out, why);
}

bool parse_date(std::string_view text, int16_t* out, std::string* why) {
    const DateForm form = date_form_of(text);
    int year = 0, month = 0, day = 0;
    // The compact and day_month forms are refused here, though date_form_of knows them: 20240105
    // is read only by parse_date_in.
    if ((form != DateForm::iso && form != DateForm::us && form != DateForm::us_short) ||
        !parts_in(text, form, &year, &month, &day)) {
        *why = "'" + shown_text(text) + "' is not a date (YYYY-MM-DD or MM/DD/YYYY)";
        return false;
    }
    return calendar_day(text, year, month, day, out, why);
}

std::string iso_date(int16_t d) {
    int y = 0, m = 0, dd = 0;
    date_of_day(d, &y, &m, &dd);
    char text[32];  // room for any int, though a day number's year has four digits
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, dd);
    return text;
}

std::string us_date(int16_t d) {
    // Cut by position, which relies on iso_date giving a four-digit year: 2024-03-09 becomes
    // 03/09/2024.
    const std::string iso = iso_date(d);  // YYYY-MM-DD
    return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
}
