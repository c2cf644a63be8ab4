#include "common/host/printer_port.h"

#include "common/host/host_core.h"
#include "common/host/io_retry.h"
#include "common/host/programs.h"
#include "common/host/settings.h"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

PrinterSink& sink_of(int port) { return host_core().printers.sinks[static_cast<size_t>(port)]; }

std::string sink_setting(int port) {
    const char* names[] = {"QOR_LPT1", "QOR_LPT2", "QOR_LPT3"};
    std::string s = host_setting(names[port]);
    if (s.empty() && port == 0) s = "LPT1.PRN";
    return s;
}

void sleep_ms(int ms) {
    timespec t{0, ms * 1000000L};
    nanosleep(&t, nullptr);
}

void open_sink(int port) {
    PrinterSink& s = sink_of(port);
    s.state = SinkState::failed;
    s.sent = false;
    s.used = 0;
    const std::string where = sink_setting(port);
    if (where.empty()) return;
    if (where[0] == '|') {
        s.is_pipe = true;
        if (host_open_pipe(split_command(where.substr(1)), &s.pipe) != 0) return;
        // A spooler that cannot reach its queue ends at once: give it that moment.
        for (int waited = 0; waited < 250; waited += 5) {
            if (!host_pipe_alive(s.pipe)) return;
            sleep_ms(5);
        }
        s.state = SinkState::open;
    } else {
        s.is_pipe = false;
        s.fd = open(where.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (s.fd < 0) return;
        s.state = SinkState::open;
    }
    bool& exit_hook_set = host_core().printers.exit_hook_set;
    if (!exit_hook_set) {
        exit_hook_set = true;
        std::atexit(host_printer_close_all);
    }
}

bool flush_sink(PrinterSink& s) {
    if (s.used == 0) return s.state == SinkState::open;
    if (s.state != SinkState::open) {
        s.used = 0;
        return false;
    }
    const bool ok = s.is_pipe ? host_pipe_write(s.pipe, s.buffer.data(), s.used) == 0
                              : write_fully(s.fd, s.buffer.data(), s.used) == static_cast<long>(s.used);
    s.used = 0;
    s.sent = true;
    if (!ok) s.state = SinkState::failed;
    return ok;
}

void release(PrinterSink& s) {
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    if (s.is_pipe) host_close_pipe(s.pipe);
    s.state = SinkState::closed;
    s.used = 0;
}

int status_of(PrinterSink& s) {
    if (s.state != SinkState::open) return printer_io_error_status;
    if (s.is_pipe && !host_pipe_alive(s.pipe)) {
        s.state = SinkState::failed;
        return printer_io_error_status;
    }
    return printer_ready;
}

}  // namespace

int host_printer_put(int port, uint8_t byte) {
    if (port < 0 || port > 2) return -1;
    PrinterSink& s = sink_of(port);
    if (s.state == SinkState::closed) open_sink(port);
    if (s.state != SinkState::open) return printer_io_error_status;
    s.buffer[s.used++] = byte;
    if (s.used == s.buffer.size() && !flush_sink(s)) return printer_io_error_status;
    return printer_ready;
}

int host_printer_status(int port) {
    if (port < 0 || port > 2) return -1;
    PrinterSink& s = sink_of(port);
    if (s.state == SinkState::failed && !s.sent) {
        release(s);
        open_sink(port);
    } else if (s.state == SinkState::closed) {
        open_sink(port);
    }
    if (s.state == SinkState::open && !flush_sink(s)) return printer_io_error_status;
    return status_of(s);
}

void host_printer_close(int port) {
    if (port < 0 || port > 2) return;
    PrinterSink& s = sink_of(port);
    flush_sink(s);
    release(s);
}

void host_printer_close_all() {
    for (int p = 0; p < 3; ++p) host_printer_close(p);
}
