// Printer output: bytes, texts and control codes to the first parallel printer, and the
// four printer kinds of the printer_code system parameter.
//
//   "HPL"  LaserJet family (PCL raster at 75 dots per inch, legends after the graphs)
//   "HPD"  PCL printer with labels beside each graph
//   "P24"  24-pin dot-matrix printer (ESC/P 24-pin bit images)
//   other  treated as an 8-pin dot-matrix printer (ESC/P 8-pin bit images), "OTH"
//
// Codes compare exactly: "hpl" is an 8-pin printer.  Every output waits for the printer
// and returns its status byte (callers may ignore it); bit 5 (out of paper) and bit 3
// (I/O error) mean a printer error.  The port itself is the host's (printer_port.h).
#pragma once

#include <cstdint>
#include <string>

enum class PrinterKind { hpl, hpd, p24, oth };

PrinterKind printer_kind_of(const std::string& code);
// The kind of the program's printer_code (program().parameters).
PrinterKind printer_kind();
inline bool is_hp(PrinterKind k) { return k == PrinterKind::hpl || k == PrinterKind::hpd; }

// Printer numbers 0 to 2; others give -1 and send nothing.
int printer_put(int printer, int byte);
int printer_status(int printer);
// Each character of text to printer 0; a line feed goes out as CR then LF.
int printer_text(const char* text);
// Bytes to printer 0 exactly as they stand.
int printer_bytes(const char* bytes, int count);
int printer_lf();
int printer_cr();
int printer_ff();
int printer_esc();
int printer_si();
int printer_dc2();
// ESC '2': six lines per inch.
int printer_esc2();
// HP printer: ESC '=' (half line feed); dot-matrix printer: LF.
int section_gap();
// SI, CR, ESC 'A' 6, CR: condensed print and the line spacing of the 24-pin strips.
int p24_setup();
