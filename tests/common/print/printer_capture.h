// Printer 0 into a scratch file for the length of a test, for a printer code.
#pragma once

#include "common/files/system_parameters.h"
#include "common/host/printer_port.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"

#include <cstdlib>
#include <string>

struct PrinterCapture {
    ScratchDir dir;
    std::string saved_code;
    explicit PrinterCapture(const std::string& code) : saved_code(program().parameters.printer_code) {
        host_printer_close_all();
        setenv("QOR_LPT1", dir.file("LPT1.PRN").c_str(), 1);
        program().parameters.printer_code = code;
    }
    ~PrinterCapture() {
        host_printer_close_all();
        unsetenv("QOR_LPT1");
        program().parameters.printer_code = saved_code;
    }
    PrinterCapture(const PrinterCapture&) = delete;
    PrinterCapture& operator=(const PrinterCapture&) = delete;
    // Everything sent so far (the port is closed; the next byte starts a new file).
    std::string bytes() {
        host_printer_close(0);
        return read_file(dir.file("LPT1.PRN"));
    }
};

inline std::string esc(const std::string& s) { return "\x1b" + s; }
