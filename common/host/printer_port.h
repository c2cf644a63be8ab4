// The PC printer ports LPT1 to LPT3 (numbers 0 to 2) on the host: each port's bytes go
// to a sink named by the host setting QOR_LPT1, QOR_LPT2 or QOR_LPT3:
//
//   a file path     the file is written afresh by the first use of the port in a run
//                   (created 0644) and opened as named, through a link too; a failed
//                   write is an I/O error
//   |COMMAND ARGS   the command is started without a shell (arguments split on blanks,
//                   split_command) and its standard input is fed through a pipe:
//                   "|lp -d QUEUE -o raw"
//
// LPT1 defaults to the file "LPT1.PRN" in the working directory, which is opened without
// following a link: a link in its place is refused (whoever made it could have the
// printout overwrite any file of the user's).  LPT2 and LPT3 have no default.
//
// The sink is opened when the first byte goes out, so a printout that sends nothing
// makes no file and starts no command.  Until then a status request only tries it: a
// file that can be written (or made, in a folder that can be written), a command that
// can be found.  The status byte is the PC printer status: 0x90 (not busy, selected)
// while the sink takes bytes or would take them; 0x88 (the I/O-error bit) for a port
// without a sink, a sink that cannot be opened, a failed write, or a command that has
// ended or whose pipe broke.  A command gets a moment (up to 250 ms) after its start to
// refuse, so that a spooler that cannot reach its queue is caught at the first byte.  A
// status request on a port whose sink failed before it took a byte tries it anew, so
// that the user can mend the cause and try again.  host_printer_problem says, in a
// sentence, why a port reports the I/O error.
//
// Closing a port flushes its sink; a command gets the end of its input and is waited
// for, 10 seconds at most: one that has not ended by then is ended, and host_printer_finish
// reports it.  What a command writes on its standard error stays off the screen: its
// last line goes into the sentence that reports the command's failure.
#pragma once

#include <cstdint>
#include <string>

constexpr int printer_ready = 0x90;
constexpr int printer_io_error_status = 0x88;
constexpr int printer_error_bits = 0x28;  // out of paper (0x20) or I/O error (0x08)

// How long a printer command may go on after its input was closed before it is ended.
constexpr int printer_command_grace_ms = 10000;

// Sends one byte; the status byte, or -1 for a port number outside 0 to 2.
int host_printer_put(int port, uint8_t byte);
// The status byte without sending; -1 for a port number outside 0 to 2.
int host_printer_status(int port);
// Why the port reports the I/O-error bit, in one sentence for the user ("" when it does
// not, or for a port number outside 0 to 2).
std::string host_printer_problem(int port);

// What became of a stream once its port was closed.
struct PrinterOutcome {
    bool opened = false;      // the sink was opened: a byte went out
    bool is_command = false;  // a command sink, else a file
    std::string where;        // the file's host path (absolute), or the command line
    long long bytes = 0;      // bytes the sink took (a file: its size once closed)
    int command_status = -1;  // the command's exit status, -1 when it could not be waited for
    bool command_stopped = false;  // it had not ended in time after its input was closed
    std::string problem;      // why the sink failed ("" when it took the whole stream)
};
// Closes the port's sink as host_printer_close does and tells what became of the stream.
PrinterOutcome host_printer_finish(int port);

// Flushes and closes the port's sink (a command gets the end of its input and is waited
// for); the next use opens it afresh.
void host_printer_close(int port);
void host_printer_close_all();
