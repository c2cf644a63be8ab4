// Printer output: texts, control codes and the printer kinds.
#include "common/print/printer.h"

#include "tests/common/print/printer_capture.h"

#include <gtest/gtest.h>

namespace {

// Most tests here send output through the printer functions and compare every byte that lands in a
// scratch file; the first checks only how a code maps to its kind. PrinterCapture sets the
// program's printer code before anything is sent, so it must exist before the first call. Its
// bytes() closes the port and then reads the file, so it comes after the last output.
TEST(PrinterKind, CodesCompareExactly) {
    struct Case {
        const char* code;
        PrinterKind kind;
    };
    const Case cases[] = {
        {"HPL", PrinterKind::hpl}, {"HPD", PrinterKind::hpd}, {"P24", PrinterKind::p24},
        {"OTH", PrinterKind::oth}, {"hpl", PrinterKind::oth}, {"XYZ", PrinterKind::oth},
        {"", PrinterKind::oth},    {"HPL ", PrinterKind::oth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(printer_kind_of(c.code), c.kind);
    }
}

TEST(PrinterOutput, ALineFeedInATextGoesOutAsCrLf) {
    PrinterCapture cap("OTH");
    printer_text("a\nb");
    EXPECT_EQ(cap.bytes(), "a\r\nb");
}

TEST(PrinterOutput, ControlCodesAndSetUps) {
    struct Case {
        const char* code;
        int (*op)();
        std::string bytes;
    };
    // An ESC followed by "2" or "A" is written as two literals, because both are hex digits and
    // would be read as part of the \x escape.
    const Case cases[] = {
        {"OTH", printer_lf, "\n"},   {"OTH", printer_cr, "\r"},       {"OTH", printer_ff, "\f"},
        {"OTH", printer_esc, "\x1b"}, {"OTH", printer_si, "\x0f"},     {"OTH", printer_dc2, "\x12"},
        {"OTH", printer_esc2, "\x1b" "2"},
        {"HPL", section_gap, "\x1b="}, {"HPD", section_gap, "\x1b="}, {"P24", section_gap, "\n"},
        {"XYZ", section_gap, "\n"},
        {"P24", p24_setup, std::string("\x0f\r\x1b" "A\x06\r")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::string(" ") + c.bytes);
        PrinterCapture cap(c.code);
        c.op();
        EXPECT_EQ(cap.bytes(), c.bytes);
    }
}

TEST(PrinterOutput, PrinterNumbersOutsideZeroToTwoSendNothing) {
    PrinterCapture cap("OTH");
    EXPECT_EQ(printer_put(3, 'x'), -1);
    EXPECT_EQ(printer_put(-1, 'x'), -1);
    EXPECT_EQ(printer_status(3), -1);
    // A byte to printer 0 shows that the refused calls left nothing in the file.
    EXPECT_EQ(printer_put(0, 'y'), printer_ready);
    EXPECT_EQ(cap.bytes(), "y");
}

}  // namespace
