#include "common/forms/number_text.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(NumberTextTest, NumbersShowWithThousandsSeparators) {
    struct Case {
        const char* text;
        int length;
        const char* shown;
    };
    constexpr Case cases[] = {
        {"12345.67", 10, "12,345.67"},
        {"2165.5", 10, "  2,165.5"},
        {"999", 6, "  999"},
        {"1000", 6, "1,000"},
        {"0.5", 6, "   .5"},          // leading zeros go
        {"007", 4, "  7"},
        {"0", 4, "  0"},              // but a lone zero stays
        {"0.00", 6, " 0.00"},
        {"-1234", 8, " -1,234"},
        {"-0.25", 6, " -.25"},
        {"123456", 10, "  123,456"},
        {"1234567", 10, "1,234,567"},
        // Separators that do not fit give way: no digit and no sign is ever lost.
        {"1234567", 8, "1234567"},
        {"16777215", 10, " 16777215"},
        {"-123456", 8, "-123456"},
        {"12345", 6, "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.length - 1 << " cells");
        char text[16] = {};
        std::strcpy(text, c.text);
        format_number(text, c.length);
        EXPECT_STREQ(text, c.shown);
    }
}

TEST(NumberTextTest, ClampingReplacesTheTextByItsLimit) {
    struct Case {
        const char* text;
        const char* maximum;
        const char* minimum;
        const char* after;
        double value;
    };
    constexpr Case cases[] = {
        {"-5", "999999.99", "0", "0", 0},
        {"1234567", "999999.99", "0", "999999.99", 999999.99},
        {"12.5", "999999.99", "0", "12.5", 12.5},
        {"20000000", "16777215", "0", "16777215", 16777215},
        {"-5", "", "", "-5", -5},           // no limits
        {"7", "", "10", "10", 10},
        {"-", "999999", "0", "-", 0},       // a lone sign is 0 and within the limits
        {".", "", "", ".", 0},
        {"12x", "", "", "12x", 12},         // the leading number counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[12] = {};
        std::strcpy(text, c.text);
        EXPECT_DOUBLE_EQ(clamp_number(c.maximum, c.minimum, text, sizeof text), c.value);
        EXPECT_STREQ(text, c.after);
    }
    char small[6] = "99999";
    EXPECT_DOUBLE_EQ(clamp_number("", "1000000", small, sizeof small), 10000);   // a limit cut to the buffer
    EXPECT_STREQ(small, "10000");
}

TEST(NumberTextTest, ValuesOfTexts) {
    struct Case {
        const char* text;
        double value;
    };
    constexpr Case cases[] = {
        {"", 0}, {"abc", 0}, {"  42", 42}, {"-3.25", -3.25}, {".5", 0.5}, {"5.", 5},
        {"1e5", 1}, {"0x10", 0}, {"--1", 0}, {"12,345", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(number_value(c.text), c.value);
    }
}

// Hundredths on the digits of the text, half away from zero, with the same leading-part
// rule as the value; the float nearest 2012.335 would round down.
TEST(NumberTextTest, HundredthsOfTexts) {
    struct Case {
        const char* text;
        int64_t hundredths;
    };
    constexpr Case cases[] = {
        {"44401.264505", 4440126}, {"0.005", 1},   {"0.015", 2},        {"2012.335", 201234},
        {"167772.145", 16777215},  {"0.0049", 0},  {"-0.005", -1},      {"-2012.334", -201233},
        {"  12", 1200},            {"12.3", 1230}, {".999", 100},       {"5.", 500},
        {"12,345", 1200},          {"", 0},        {"-", 0},            {"abc", 0},
        {"99999999999999999999999", 10'000'000'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hundredths_of_text(c.text), c.hundredths);
    }
}

TEST(NumberTextTest, StoredValuesAsTwoDecimalTexts) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.00"},
        {2165.5, "2165.50"},
        {12.049, "12.05"},
        {99.999, "100.00"},
        {-1.5, "-1.50"},
        {0.07, "0.07"},
        {3.1, "3.10"},
        {2012.33f, "2012.33"},       // a price as the history file gives it back, in single precision
        {167772.14f, "167772.14"},
        {1.13f, "1.13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_value(c.x), c.text);
    }
}

}  // namespace
