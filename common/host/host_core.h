// The host layer's state, all of it in one record: video memory and the display, the key
// queue, the file hooks of the tests, the write locks held, the printer ports and the
// program that runs in this one's place.  It is the host's own: only the host's services
// (host.cpp, dos_files.cpp, file_locks.cpp, printer_port.cpp, programs.cpp) include this
// header; everything above them reaches the state through their operations (video() for
// video memory).
//
// The record is one static object, made before main and never moved, so a signal
// handler may read what is kept for it (programs.running_child) at any moment.
#pragma once

#include "common/host/file_locks.h"
#include "common/host/host.h"
#include "common/host/programs.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// After the user closed the display: Escs delivered so far, and whether the program was
// in a graphics mode when it happened.
struct EndRequest {
    bool requested = false;
    bool in_graphics = false;
    int escs_delivered = 0;
};

// The test hooks of the file services (dos_files.h).
struct FileHooks {
    int writes_until_failure = 0;
    int writes_until_kill = 0;
    bool kill_tears = true;
};

// The write locks this process holds (file_locks.h): the file as locks name it, the open
// file that holds the lock (-1 while the file is this process's to make), and the writer.
struct HeldLock {
    std::string target;
    int fd = -1;
    FileWriter writer = FileWriter::data_maintenance;
};
struct FileLocks {
    std::array<HeldLock, 4> held;
};

// One printer port's sink (printer_port.h).
enum class SinkState { closed, open, failed };
struct PrinterSink {
    SinkState state = SinkState::closed;
    int fd = -1;         // a file sink
    HostPipe pipe;       // a command sink
    bool is_pipe = false;
    bool sent = false;   // a byte has reached the sink since it was opened
    std::array<uint8_t, 4096> buffer{};
    size_t used = 0;
    // What became of the stream since the sink was opened (host_printer_finish).
    std::string where;        // the file's host path or the command line
    long long taken = 0;      // bytes the sink took
    std::string problem;      // why the sink failed, for the user ("" none)
};
struct PrinterPorts {
    std::array<PrinterSink, 3> sinks;
    bool exit_hook_set = false;
};

// The program service (programs.h): the program started last, to which the caller's
// ending signals go while it runs, and the last signal passed on to it; both are kept
// by the signal handler that passes them on.
struct ProgramService {
    volatile sig_atomic_t running_child = 0;
    volatile sig_atomic_t passed_signal = 0;
};

struct HostCore {
    VideoState video;

    // The display.
    BackendTable backends;
    const Backend* active = nullptr;
    // The window that shows the graphics modes of a program whose display shows only text.
    const Backend* graphics_slot = nullptr;
    // The display closed for a child program, to be opened again after it.
    const Backend* released = nullptr;
    // The text-only display shows the graphics modes itself (draws_sixel).
    bool display_shows_graphics = false;
    bool screen_dirty = false;
    bool exit_hook_installed = false;
    // A backend that cannot open leaves its reason here.
    std::string open_failure;
    std::chrono::steady_clock::time_point last_present{};
    // The first change to the screen since it was last shown.
    std::chrono::steady_clock::time_point first_unshown_write{};

    // Keys typed ahead or peeked at.
    std::deque<KeyEvent> pending_keys;
    EndRequest end;

    FileHooks files;
    FileLocks locks;
    PrinterPorts printers;
    ProgramService programs;
};

HostCore& host_core();
