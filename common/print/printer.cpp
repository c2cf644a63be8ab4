/*
 * Sends bytes to the host's printer port and builds the text and control-code helpers on
 * printer_put. The helpers write to printer 0 and return the status of their last byte, so an
 * error on an earlier byte shows only if the port still reports it at the end. The printer kind is
 * worked out from the program's parameters at each call, so a changed code takes effect at once.
 */
#include "common/print/printer.h"

#include "common/files/system_parameters.h"
#include "common/host/printer_port.h"
#include "common/program_settings.h"

#include <cstring>

PrinterKind printer_kind_of(const std::string& code) {
    if (code == "HPL") return PrinterKind::hpl;
    if (code == "HPD") return PrinterKind::hpd;
    if (code == "P24") return PrinterKind::p24;
    return PrinterKind::oth;
}

PrinterKind printer_kind() { return printer_kind_of(program().parameters.printer_code); }

int printer_put(int printer, int byte) {
    if (printer < 0 || printer > 2) return -1;
    return host_printer_put(printer, static_cast<uint8_t>(byte));
}

int printer_status(int printer) {
    if (printer < 0 || printer > 2) return -1;
    return host_printer_status(printer);
}

int printer_text(const char* text) {
    int status = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') printer_put(0, '\r');
        status = printer_put(0, static_cast<uint8_t>(*c));
    }
    return status;
}

int printer_bytes(const char* bytes, int count) {
    int status = 0;
    for (int k = 0; k < count; ++k) status = printer_put(0, static_cast<uint8_t>(bytes[k]));
    return status;
}

int printer_lf() { return printer_put(0, 10); }
int printer_cr() { return printer_put(0, 13); }
int printer_ff() { return printer_put(0, 12); }
int printer_esc() { return printer_put(0, 27); }
int printer_si() { return printer_put(0, 15); }
int printer_dc2() { return printer_put(0, 18); }
// An octal escape has at most three digits, so this text is ESC followed by the character '2'.
int printer_esc2() { return printer_text("\0332"); }

int section_gap() {
    // The gap differs by kind because ESC '=' is a PCL command.
    if (is_hp(printer_kind())) {
        printer_esc();
        return printer_put(0, '=');
    }
    return printer_lf();
}

int p24_setup() {
    printer_si();
    printer_cr();
    printer_esc();
    printer_put(0, 'A');
    printer_put(0, 6);
    return printer_cr();
}
