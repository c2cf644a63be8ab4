// Numbers as the forms hold and show them: plain decimal texts in the buffers, limits
// that replace an out-of-range text, thousands separators on the screen, and the
// two-decimal text of a stored real.
#pragma once

#include <cstdint>
#include <string>

// The numeric value of a text: the longest leading part that forms a decimal number
// (leading blanks, an optional '-', digits with at most one '.'; no exponent); a text
// with no such part is 0.
double number_value(const char* text);

// The same number in whole hundredths, rounded half away from zero on its decimal
// digits, never through a binary fraction: "2012.335" gives 201234, "-0.005" gives -1,
// "44401.264505" gives 4440126.  Past about 10^16 the value is held there.
int64_t hundredths_of_text(const char* text);

// Holds the text of a numeric field within its limits: when maximum is not empty and
// the value lies above it, the text becomes maximum; when minimum is not empty and the
// value lies below it, the text becomes minimum.  capacity is the size of the text's
// buffer (a limit longer than the buffer is cut to fit).  The result is the value of
// the text as it stands afterwards.
double clamp_number(const char* maximum, const char* minimum, char* text, int capacity);

// Rewrites a number for display, right-aligned in length - 1 cells with a ',' after
// every third digit of the integer part: 12345.67 in 9 cells is "12,345.67", 2165.5 is
// "  2,165.5"; leading zeros are dropped (0.5 shows as .5) except in "0" and "0.00".
// A number whose separators would not fit in the cells is shown without them, so no
// digit and no sign is ever lost.  text must hold length bytes.
void format_number(char* text, int length);

// The two-decimal text of a stored value, rounded half up at the third decimal:
// 0 gives "0.00", 2165.5 "2165.50", 12.049 "12.05", 99.999 "100.00", -1.5 "-1.50".
std::string format_value(double x);
