/*
 * Buffers the bytes sent to three printer ports and passes them to a file or to a command's input.
 * A port's sink is opened by its first byte, and stays open or failed until it is finished, which
 * flushes the buffer, closes the sink, reports the outcome and makes the port ready for another
 * printout. Problems are kept as sentences in the port's shared record, so a call that returns
 * only a status can be followed by one that asks why.
 */
#include "common/host/printer_port.h"

#include "common/host/host_core.h"
#include "common/host/io_retry.h"
#include "common/host/programs.h"
#include "common/host/settings.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The port indexes the array unchecked, so the public operations test for 0 to 2 before they come
// here.
PrinterSink& sink_of(int port) { return host_core().printers.sinks[static_cast<size_t>(port)]; }

const char* setting_name(int port) {
    constexpr const char* names[] = {"QOR_LPT1", "QOR_LPT2", "QOR_LPT3"};
    return names[port];
}

// Only the first port has a default; for the other two an empty setting stays empty, and try_sink
// reports it.
std::string sink_setting(int port) {
    std::string s = host_setting(setting_name(port));
    if (s.empty() && port == 0) s = "LPT1.PRN";
    return s;
}

// The default file is the system's own choice of name, so it is never written through a
// link; a file the user names is taken as named.
bool default_file(int port) { return port == 0 && host_setting("QOR_LPT1").empty(); }

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

// Expects an absolute path: "/tmp/a.prn" gives "/tmp", and "/a.prn" gives "/" where a plain cut at
// the slash would give nothing.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string link_refusal(const std::string& path) {
    return "LPT1.PRN in " + folder_of(path) +
           " is a link, and the printout is not written through one: remove the link, or name a printer file in "
           "QOR_LPT1.";
}

// Why the sink of a port cannot be used, found without opening it ("" when it can).
std::string try_sink(int port) {
    const std::string where = sink_setting(port);
    if (where.empty()) return std::string("LPT") + std::to_string(port + 1) + " leads nowhere: " + setting_name(port) + " is not set.";
    if (where[0] == '|') {
        const std::vector<std::string> args = split_command(where.substr(1));
        if (args.empty()) return std::string("The printer command of ") + setting_name(port) + " is empty.";
        if (!host_program_found(args[0])) return "The printer command " + args[0] + " cannot be found.";
        return "";
    }
    const std::string path = absolute(where);
    struct stat st {};
    // The link test must come first and use lstat, since stat follows a link and would describe
    // its target.
    if (default_file(port) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return link_refusal(path);
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return path + " is a folder, not a printer file.";
        if (::access(path.c_str(), W_OK) != 0)
            return "The printer file " + path + " cannot be written: " + std::strerror(errno) + ".";
        return "";
    }
    // Only a missing file goes on to the folder tests, because opening can create it; any other
    // error is final.
    if (errno != ENOENT) return "The printer file " + path + " cannot be used: " + std::strerror(errno) + ".";
    const std::string folder = folder_of(path);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "The folder of the printer file " + path + " does not exist.";
    // Making a file takes both write and search permission on its folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "The printer file " + path + " cannot be made: its folder cannot be written.";
    return "";
}

// What a command said on its standard error, for the sentence that reports it.
std::string said(const HostPipe& p) { return p.error_line.empty() ? "" : " (it said: " + p.error_line + ")"; }

// Takes less than a second: ms becomes nanoseconds, which must stay below 1,000,000,000. A signal
// may end the sleep early.
void sleep_ms(int ms) {
    timespec t{0, ms * 1000000L};
    nanosleep(&t, nullptr);
}

// The state is set to failed first and to open only at the end, so each early return leaves a
// failed sink with its problem recorded.
void open_sink(int port) {
    PrinterSink& s = sink_of(port);
    s.state = SinkState::failed;
    s.sent = false;
    s.used = 0;
    s.taken = 0;
    const std::string where = sink_setting(port);
    s.is_pipe = !where.empty() && where[0] == '|';
    s.where = s.is_pipe ? where.substr(1) : where.empty() ? std::string() : absolute(where);
    s.problem = try_sink(port);
    if (!s.problem.empty()) return;
    if (s.is_pipe) {
        if (host_open_pipe(split_command(s.where), &s.pipe) != 0) {
            s.problem = "The printer command " + s.where + " cannot be started.";
            return;
        }
        // A spooler that cannot reach its queue ends at once: give it that moment.
        for (int waited = 0; waited < 250; waited += 5) {
            if (!host_pipe_alive(s.pipe)) {
                (void)host_close_pipe(s.pipe);
                s.problem = "The printer command " + s.where + " ended as it started, before it took the printout" +
                            said(s.pipe) + ".";
                return;
            }
            sleep_ms(5);
        }
    } else {
        // The link test in try_sink looked at the path earlier; O_NOFOLLOW makes the open itself
        // refuse a link put there since, with ELOOP.
        const int nofollow = default_file(port) ? O_NOFOLLOW : 0;
        s.fd = open(s.where.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | nofollow, 0644);
        if (s.fd < 0) {
            s.problem = errno == ELOOP && nofollow != 0
                            ? link_refusal(s.where)
                            : "The printer file " + s.where + " cannot be opened: " + std::strerror(errno) + ".";
            return;
        }
    }
    s.state = SinkState::open;
    // Without the exit hook, bytes still in the buffer would be lost when the program ends. The
    // flag registers it once for all ports.
    bool& exit_hook_set = host_core().printers.exit_hook_set;
    if (!exit_hook_set) {
        exit_hook_set = true;
        std::atexit(host_printer_close_all);
    }
}

// Empties the buffer whatever happens, so after a failure its bytes are dropped and not sent
// twice. taken grows only by buffers written whole: if the fourth full buffer fails, it stays at
// 12288. sent is set even by a failed write, since part of it may have gone out.
bool flush_sink(PrinterSink& s) {
    if (s.used == 0) return s.state == SinkState::open;
    if (s.state != SinkState::open) {
        s.used = 0;
        return false;
    }
    const bool ok = s.is_pipe ? host_pipe_write(s.pipe, s.buffer.data(), s.used) == 0
                              : write_fully(s.fd, s.buffer.data(), s.used) == static_cast<long>(s.used);
    if (ok) s.taken += static_cast<long long>(s.used);
    s.used = 0;
    s.sent = true;
    if (!ok) {
        s.state = SinkState::failed;
        s.problem = s.is_pipe ? "The printer command " + s.where + " stopped taking the printout before its end."
                              : "The printer file " + s.where + " could not be written: " + std::strerror(errno) + ".";
    }
    return ok;
}

int status_of(PrinterSink& s) {
    if (s.state != SinkState::open) return printer_io_error_status;
    if (s.is_pipe && !host_pipe_alive(s.pipe)) {
        s.state = SinkState::failed;
        s.problem = "The printer command " + s.where + " has ended.";
        return printer_io_error_status;
    }
    return printer_ready;
}

}  // namespace

// A byte is accepted into the buffer before it is written, so a write failure shows only at the
// 4096th byte, at a status call or at the finish. A failed sink is not reopened here. The store
// stays in range because a full buffer is flushed at once, which sets used back to 0.
int host_printer_put(int port, uint8_t byte) {
    if (port < 0 || port > 2) return -1;
    PrinterSink& s = sink_of(port);
    if (s.state == SinkState::closed) open_sink(port);
    if (s.state != SinkState::open) return printer_io_error_status;
    s.buffer[s.used++] = byte;
    if (s.used == s.buffer.size() && !flush_sink(s)) return printer_io_error_status;
    return printer_ready;
}

// Flushes first, so that the answer covers the bytes already accepted.
int host_printer_status(int port) {
    if (port < 0 || port > 2) return -1;
    PrinterSink& s = sink_of(port);
    if (s.state == SinkState::open) return flush_sink(s) ? status_of(s) : printer_io_error_status;
    // Once output was sent, the failure stands until the port is finished; reopening would
    // truncate the file or start the command anew in mid-printout.
    if (s.state == SinkState::failed && s.sent) return printer_io_error_status;
    // Not opened yet, or failed before it took a byte: the sink is tried again, unopened.
    if (s.state == SinkState::failed) (void)host_printer_finish(port);
    // The problem is kept although the sink stays closed, so host_printer_problem can explain this
    // answer.
    s.problem = try_sink(port);
    return s.problem.empty() ? printer_ready : printer_io_error_status;
}

std::string host_printer_problem(int port) {
    if (port < 0 || port > 2) return "";
    const PrinterSink& s = sink_of(port);
    return s.state == SinkState::open ? "" : s.problem;
}

// The flush comes before the outcome is copied, as it can still change the state, the count and
// the problem. A sink that failed to open also counts as opened.
PrinterOutcome host_printer_finish(int port) {
    PrinterOutcome o;
    if (port < 0 || port > 2) return o;
    PrinterSink& s = sink_of(port);
    (void)flush_sink(s);
    o.opened = s.state != SinkState::closed;
    o.is_command = s.is_pipe;
    o.where = s.where;
    o.bytes = s.taken;
    o.problem = s.problem;
    if (s.fd >= 0) {
        // close can report a write error that the writes did not; an earlier problem is kept,
        // being nearer the cause.
        if (close(s.fd) != 0 && o.problem.empty())
            o.problem = "The printer file " + s.where + " could not be written: " + std::strerror(errno) + ".";
        // For a regular file the size on disk replaces the count; a device keeps the count of
        // bytes taken.
        struct stat st {};
        if (::stat(s.where.c_str(), &st) == 0 && S_ISREG(st.st_mode)) o.bytes = st.st_size;
    }
    s.fd = -1;
    if (s.is_pipe && (s.pipe.pid >= 0 || s.pipe.fd >= 0)) {
        // A command that had to be stopped replaces any earlier problem, while a bad exit status
        // is reported only if there was none.
        o.command_status = host_close_pipe_within(s.pipe, printer_command_grace_ms, &o.command_stopped);
        if (o.command_stopped) {
            o.problem = "The printer command " + s.where + " had not ended " + std::to_string(printer_command_grace_ms / 1000) +
                        " s after the printout was sent, and was ended.";
        } else if (o.command_status != 0 && o.problem.empty()) {
            o.problem = "The printer command " + s.where + " ended with status " + std::to_string(o.command_status) +
                        said(s.pipe) + ".";
        } else if (!o.problem.empty() && o.problem.back() == '.' && !s.pipe.error_line.empty()) {
            // Puts the command's words before the full stop: "... has ended." becomes "... has
            // ended (it said: no paper)."
            o.problem.insert(o.problem.size() - 1, said(s.pipe));
        }
    }
    s.pipe = HostPipe{};
    s.state = SinkState::closed;
    s.sent = false;
    s.used = 0;
    s.taken = 0;
    s.where.clear();
    s.problem.clear();
    return o;
}

void host_printer_close(int port) { (void)host_printer_finish(port); }

// Also run at exit; a port that was never opened has nothing to flush or close.
void host_printer_close_all() {
    for (int p = 0; p < 3; ++p) host_printer_close(p);
}
