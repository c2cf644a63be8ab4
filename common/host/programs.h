// Starting programs without a shell: the one host service through which the system
// starts another program.  Three forms:
//
//   host_replace_program   the caller becomes the program (returns only when it cannot
//                          be started)
//   host_run_program       starts the program and waits for it: its exit status
//   host_open_pipe         starts the program with a pipe to its standard input, which
//                          the caller feeds and then closes
//
// A program is an argument list; argument 0 is looked up on PATH unless it holds a '/'.
// split_command splits a command line on blanks.  The line is no shell's: there is no
// quoting, only a backslash, which takes the character after it as it stands ("\ " a
// blank inside a word, "\\" a backslash), so that a word can hold a folder's blank.
// Whether a program could be started is known before these return: a program that
// cannot be executed is reported as -1, never as a started program that failed.
//
// host_replace_program and host_run_program close the display before the program starts
// (so it never inherits a terminal in raw mode) and host_run_program opens it again
// after, as it was; the signals that would end the caller (interrupt, quit, hang-up,
// terminate) go to the program while it runs, and once it has ended they take their
// course in the caller too (so one signal ends the menu and the function it runs, and
// the display is not taken again).  Headless, each start is logged in
// events.log as "exec PROGRAM ARG..." (PROGRAM the name of the program file, the
// arguments after argument 0 as passed), and the started program goes on with the key
// script where the caller stands; the caller goes on after the last key it read.
//
// What a caller has found out about the display it hands to the program it runs
// (ProgramHandOver), so that the program need not find it out again, and the host
// settings it gives the program in place of its own.
#pragma once

#include "common/host/host.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

std::vector<std::string> split_command(const std::string& line);

// The folder of the running program's own file (where its fellow programs are), or ".".
std::string host_program_folder();

// Never returns when the program starts; -1 when it cannot (the caller goes on).
int host_replace_program(const std::vector<std::string>& args);
// The same with the program file named apart from argument 0 (which the program then
// sees as its name).
int host_replace_program(const std::string& path, const std::vector<std::string>& args);
// What a started program is handed besides its arguments.
struct ProgramHandOver {
    // Where the caller found that the graphics modes are shown (host_graphics_place).
    // The terminal's images are handed on: the program draws them without asking the
    // terminal again (it is started with the QOR_GRAPHICS choice sixel; the caller's
    // own settings stay as they are).  Every other place the program finds by itself,
    // from the same settings.
    GraphicsPlace graphics = GraphicsPlace::nowhere;
    // Host settings the program gets in place of the caller's ("QOR_LPT1=|prnview ..."),
    // in its environment only.
    std::vector<std::string> settings;
};

// The program's exit status (0 to 255; 128 + signal when a signal ended it), or -1 when
// it cannot be started.
int host_run_program(const std::vector<std::string>& args, const ProgramHandOver& hand_over = {});

// Runs a program for its answer: standard output into *out (64 KB at most; the rest is
// dropped), standard input from /dev/null and standard error dropped.  Its exit status
// as host_run_program gives it, or -1 when it cannot be started.  It is no start of a
// function (the display stays as it is, and nothing is logged): for a small question to
// the host, such as a user folder's name.
int host_program_output(const std::vector<std::string>& args, std::string* out);

// A program fed through a pipe writes its complaints into a file of its own, not onto
// the caller's screen; closing the pipe gives its last line.
struct HostPipe {
    pid_t pid = -1;
    int fd = -1;          // the writing end, -1 when closed
    bool broken = false;  // a write found the program gone
    int error_fd = -1;    // the program's standard error (an anonymous file)
    std::string error_line;  // its last line that says something (160 characters at most), once closed
};

// 0 with the pipe open, or -1 when the program cannot be started.
[[nodiscard]] int host_open_pipe(const std::vector<std::string>& args, HostPipe* pipe_out);
// Writes all bytes: 0, or -1 when the pipe is broken (the program has closed its input
// or ended); a broken pipe stays broken.
int host_pipe_write(HostPipe& p, const void* bytes, size_t count);
// True while the program runs and its pipe is not broken (does not wait).
bool host_pipe_alive(HostPipe& p);
// Closes the pipe and waits for the program: its exit status as host_run_program
// gives it, or -1 when there was no program.  p.error_line is then the last line the
// program wrote on its standard error ("" none).
int host_close_pipe(HostPipe& p);
// The same, waiting at most wait_ms for the program to end after its input was closed.
// One that has not ended by then is ended (asked to terminate, and killed a moment
// later if it does not) and *stopped is set; its status is then the signal's.
int host_close_pipe_within(HostPipe& p, int wait_ms, bool* stopped);
// Whether a program could be started: argument 0 names an executable file, as it
// stands when it holds a '/', else found on PATH.  Nothing is started.
bool host_program_found(const std::string& program);
