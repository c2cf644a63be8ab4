// The PC printer ports LPT1 to LPT3 (numbers 0 to 2) on the host: each port's bytes go
// to a sink named by the host setting QOR_LPT1, QOR_LPT2 or QOR_LPT3:
//
//   a file path     the file is written afresh by the first use of the port in a run
//                   (created 0644); a failed write is an I/O error
//   |COMMAND ARGS   the command is started without a shell (arguments split on blanks)
//                   and its standard input is fed through a pipe: "|lp -d QUEUE -o raw"
//
// LPT1 defaults to the file "LPT1.PRN" in the working directory; LPT2 and LPT3 have no
// default.  The sink is opened at the first request of a port.  The status byte is the
// PC printer status: 0x90 (not busy, selected) while the sink takes bytes; 0x88 (the
// I/O-error bit) for a port without a sink, a sink that cannot be opened, a failed
// write, or a command that has ended or whose pipe broke.  A command gets a moment
// (up to 250 ms) after its start to refuse before the port reports it ready, so that
// a spooler that cannot reach its queue is caught before anything is printed.
// A status request on a port whose sink failed before it took a byte opens it anew,
// so that the user can mend the cause and try again.
#pragma once

#include <cstdint>

constexpr int printer_ready = 0x90;
constexpr int printer_io_error_status = 0x88;
constexpr int printer_error_bits = 0x28;  // out of paper (0x20) or I/O error (0x08)

// Sends one byte; the status byte, or -1 for a port number outside 0 to 2.
int host_printer_put(int port, uint8_t byte);
// The status byte without sending; -1 for a port number outside 0 to 2.
int host_printer_status(int port);
// Flushes and closes the port's sink (a command gets the end of its input and is
// waited for); the next use opens it afresh.
void host_printer_close(int port);
void host_printer_close_all();
