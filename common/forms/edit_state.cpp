#include "common/forms/edit_state.h"

#include "common/files/calendar.h"
#include "common/program_settings.h"

#include <cstring>

namespace {

bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }
bool is_lower(int ch) { return ch >= 'a' && ch <= 'z'; }
bool is_letter(int ch) { return is_lower(ch) || (ch >= 'A' && ch <= 'Z'); }
int upper(int ch) { return is_lower(ch) ? ch - 'a' + 'A' : ch; }

bool has_literals(const EditState& s) { return s.type == 'P' || s.type == 'D'; }

// The mask character at index i; past the end of the mask there is none.
char mask_char(const EditState& s, int i) {
    if (s.mask == nullptr || i < 0) return '\0';
    for (int k = 0; k <= i; ++k)
        if (s.mask[k] == '\0') return '\0';
    return s.mask[i];
}

bool literal_at(const EditState& s, int i) { return is_punctuation(mask_char(s, i)); }

// The first literal at or after index at that lies inside the text and before the
// field's last cell, or -1.
int literal_from(const EditState& s, int at) {
    for (int i = at; i < s.length - 1 && i < s.text_length; ++i)
        if (literal_at(s, i)) return i;
    return -1;
}

// [SECTION] Date rules

// A date text split into its three groups of two characters, in the order of the date
// format; a group not yet typed is two blanks.
struct DateGroups {
    char g[3][2];
    int month = 0, day = 0, year = 0;  // group index of each part
    char* part(int which) { return g[which]; }
};

DateGroups split_date(const char* text) {
    DateGroups d;
    std::memset(d.g, ' ', sizeof d.g);
    const char sep = program().date_format[3];
    int group = 0, k = 0;
    for (const char* p = text; *p != '\0' && group < 3; ++p) {
        if (*p == sep) {
            ++group;
            k = 0;
            continue;
        }
        if (k < 2) d.g[group][k++] = *p;
    }
    for (int i = 0; i < 3; ++i) {
        switch (program().date_format[i]) {
            case 'M': d.month = i; break;
            case 'D': d.day = i; break;
            default: d.year = i; break;
        }
    }
    return d;
}

// The number a group holds (leading blanks skipped, digits up to the first non-digit).
int group_value(const char* g) {
    int k = 0;
    while (k < 2 && g[k] == ' ') ++k;
    int v = 0;
    for (; k < 2 && is_digit(g[k]); ++k) v = v * 10 + (g[k] - '0');
    return v;
}

// A year still being typed may turn out to be a leap year, so it is taken as one until
// both its digits are known.
bool date_leap(const char* year) {
    if (!is_digit(year[0]) || !is_digit(year[1])) return true;
    return is_leap_year(two_digit_year((year[0] - '0') * 10 + (year[1] - '0')));
}

bool thirty_days(int month) { return month == 4 || month == 6 || month == 9 || month == 11; }

int check_date_key(int position, int key, char* text) {
    if (position == 2 || position == 5 || position >= 8) return key_accepted;
    if (!is_digit(key)) return key_refused;
    const int d = key - '0';
    DateGroups dg = split_date(text);
    char* month = dg.part(dg.month);
    char* day = dg.part(dg.day);
    char* year = dg.part(dg.year);
    const bool leap = date_leap(year);
    const int month_value = group_value(month);
    const int group = position / 3;
    const int digit = position % 3;
    bool corrected = false;
    const auto set = [&corrected](char& c, char to) {
        if (c != to) {
            c = to;
            corrected = true;
        }
    };

    if (group == dg.month && digit == 0) {
        if (d > 1) return key_refused;
        if (d == 0) {
            if (month[1] == '0') set(month[1], '1');
            // February can have no 30th or 31st.
            if (month[1] == '2' && day[0] == '3') {
                set(day[0], '2');
                if (!leap && is_digit(day[1]) && day[1] > '8') set(day[1], '8');
            }
        } else if (is_digit(month[1]) && month[1] > '2') {
            set(month[1], '0');
        }
    } else if (group == dg.month) {
        if (month[0] == '0') {
            if (d == 0) return key_refused;
            if (d == 2 && is_digit(day[0]) && day[0] > '2') {
                set(day[0], '2');
                if (!leap && is_digit(day[1]) && day[1] > '8') set(day[1], '8');
            }
            if ((d == 4 || d == 6 || d == 9) && group_value(day) > 30) set(day[1], '0');
        } else if (month[0] == '1' && d > 2) {
            return key_refused;
        }
    } else if (group == dg.day && digit == 0) {
        if (d > (month_value == 2 ? 2 : 3)) return key_refused;
        if (d == 3 && is_digit(day[1]) && day[1] != '0') set(day[1], thirty_days(month_value) ? '0' : '1');
    } else if (group == dg.day) {
        if (day[0] == '0' && d == 0) return key_refused;
        if (day[0] == '3') {
            if (d > 1) return key_refused;
            if (thirty_days(month_value) && d != 0) return key_refused;
        }
        if (month_value == 2 && !leap && day[0] == '2' && d > 8) return key_refused;
    } else if (group == dg.year && digit == 1) {
        // Year 00 is 2000 now that two-digit years are read in the calendar's window.
        if (is_digit(year[0])) {
            const int full = two_digit_year((year[0] - '0') * 10 + d);
            if (month_value == 2 && !is_leap_year(full) && group_value(day) > 28) {
                set(day[0], '2');
                set(day[1], '8');
            }
        }
    }
    if (!corrected) return key_accepted;

    const char sep = program().date_format[3];
    const char joined[8] = {dg.g[0][0], dg.g[0][1], sep, dg.g[1][0], dg.g[1][1], sep, dg.g[2][0], dg.g[2][1]};
    const size_t keep = std::strlen(text);
    for (size_t k = 0; k < keep && k < sizeof joined; ++k) text[k] = joined[k];
    return key_corrected;
}

}  // namespace

bool is_punctuation(int ch) {
    return (ch >= 33 && ch <= 47) || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96) || (ch >= 123 && ch <= 126);
}

bool is_printable(int ch) { return ch >= 32 && ch <= 126; }

int check_key(int position, int* key, char type, const char* choices, char* text) {
    const int k = *key;
    switch (type) {
        case 'B':
            if (!is_letter(k) && !is_digit(k)) return key_refused;
            *key = upper(k);
            return key_accepted;
        case 'C':
            *key = upper(k);
            if (choices == nullptr || *key == '\0' || std::strchr(choices, *key) == nullptr) return key_refused;
            return key_accepted;
        case 'D':
            return check_date_key(position, k, text);
        case 'I':
            return is_digit(k) ? key_accepted : key_refused;
        case 'M':
            if (is_digit(k)) return key_accepted;
            if (k == '-') return position == 0 && std::strchr(text, '-') == nullptr ? key_accepted : key_refused;
            if (k == '.') return std::strchr(text, '.') == nullptr ? key_accepted : key_refused;
            return key_refused;
        case 'N':
            if (is_digit(k)) return key_accepted;
            if (k == '-') return position == 0 && std::strchr(text, '-') == nullptr ? key_accepted : key_refused;
            return key_refused;
        case 'T':
            if (is_letter(k) || is_digit(k)) {
                *key = upper(k);
                // After the '-' only the one character that follows it may be typed.
                if (std::strchr(text, '-') != nullptr && (position == 0 || text[position - 1] != '-'))
                    return key_refused;
                return key_accepted;
            }
            if (k == '-') return position != 0 && std::strchr(text, '-') == nullptr ? key_accepted : key_refused;
            return key_refused;
        case 'U':
            *key = upper(k);
            return key_accepted;
        default:
            return key_accepted;
    }
}

int insert_char(EditState& s, int key) {
    if (s.position >= s.length - 1) return -1;
    ++s.position;
    const int at = s.position - 1;
    if (s.insert && has_literals(s)) {
        // Insertion pushes the characters up to the next literal (or the field's end)
        // one place right; the last of them falls off, the literal stays where it is.
        int j = at;
        while (j < s.length - 1 && !literal_at(s, j)) ++j;
        if (s.position < j) {
            for (int i = j - 1; i > at; --i) s.text[i] = s.text[i - 1];
            s.text[at] = static_cast<char>(key);
            if (s.text_length < j) ++s.text_length;  // the text ended inside the pushed run
            s.text[s.text_length] = '\0';
            return 0;
        }
    } else if (s.insert && s.text_length < s.length - 1) {
        std::memmove(s.text + at + 1, s.text + at, static_cast<size_t>(s.text_length - at + 1));
        s.text[at] = static_cast<char>(key);
        ++s.text_length;
        return 0;
    }
    // Overwrite.  Numbers, codes and single-word texts start afresh when the first
    // character is typed, so an old value never leaves a stray tail behind.
    if (s.position == 1 && s.type != '\0' && std::strchr("INMSBT", s.type) != nullptr) {
        s.text[0] = '\0';
        s.text_length = 0;
    }
    s.insert = false;
    if (s.text[at] == '\0') s.text[at + 1] = '\0';
    s.text[at] = static_cast<char>(key);
    if (s.position > s.text_length) ++s.text_length;
    return 0;
}

int move_left(EditState& s) {
    if (s.position <= 0) return 0;
    --s.position;
    if (has_literals(s)) {
        while (s.position > 0 && literal_at(s, s.position)) --s.position;
        if (s.position == 0 && literal_at(s, 0)) return 0;
    }
    return 1;
}

int move_right(EditState& s) {
    if (s.position >= s.length - 1 || s.position >= s.text_length) return 0;
    ++s.position;
    return s.position == s.length - 1 ? 0 : 1;
}

void back_left(EditState& s) {
    if (s.position > 0) --s.position;
    if (has_literals(s))
        while (s.position > 0 && literal_at(s, s.position)) --s.position;
}

int word_right(EditState& s) {
    if (s.position >= s.text_length) return 0;
    while (s.position < s.text_length && s.text[s.position] != ' ') ++s.position;
    while (s.position < s.text_length && s.text[s.position] == ' ') ++s.position;
    return 1;
}

int word_left(EditState& s) {
    if (s.position <= 0) return 0;
    --s.position;
    while (s.position > 0 && s.text[s.position] == ' ') --s.position;
    while (s.position > 0 && s.text[s.position] != ' ') --s.position;
    if (s.position > 0) ++s.position;
    return 1;
}

void delete_char(EditState& s, int at) {
    if (at < 0) return;
    if (has_literals(s)) {
        const int i = literal_from(s, at);
        if (i >= 0) {
            // Close up the run before the literal; a blank takes the freed cell.
            for (int k = at; k < i - 1; ++k) s.text[k] = s.text[k + 1];
            if (i >= 1) s.text[i - 1] = ' ';
            return;
        }
    }
    if (at >= s.text_length) return;
    std::memmove(s.text + at, s.text + at + 1, static_cast<size_t>(s.text_length - at));
    if (has_literals(s)) {
        s.text[s.text_length - 1] = ' ';  // the literals further on keep their places
        s.text[s.text_length] = '\0';
    } else {
        --s.text_length;
    }
}

void delete_to_end(EditState& s, int at) {
    if (at < 0 || at > s.text_length) return;
    if (has_literals(s)) {
        const int i = literal_from(s, at);
        if (i >= 0) {
            for (int k = at; k < i; ++k) s.text[k] = ' ';
            return;
        }
        for (int k = at; k < s.length - 1; ++k) s.text[k] = ' ';
        s.text[s.length - 1] = '\0';
        s.text_length = s.length - 1;
        return;
    }
    s.text[at] = '\0';
    s.text_length = at;
}

void clear_text(EditState& s) {
    s.text[0] = '\0';
    s.text_length = 0;
    s.position = 0;
}

void date_mask(char* text) {
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        const char* group = program().date_format[k] == 'D' ? "DD" : program().date_format[k] == 'M' ? "MM" : "YY";
        text[n++] = group[0];
        text[n++] = group[1];
        if (k < 2) text[n++] = program().date_format[3];
    }
    text[n] = '\0';
}
