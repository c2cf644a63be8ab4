#include "common/host/programs.h"

#include "common/host/host.h"
#include "common/host/host_core.h"
#include "common/host/io_retry.h"
#include "common/host/snapshot.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int passed_signals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void pass_signal(int sig) {
    ProgramService& service = host_core().programs;
    service.passed_signal = sig;
    const pid_t child = static_cast<pid_t>(service.running_child);
    if (child > 0) ::kill(child, sig);
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void log_start(const std::string& path, const std::vector<std::string>& args) {
    std::string line = "exec " + file_name_of(path);
    for (size_t k = 1; k < args.size(); ++k) line += " " + args[k];
    log_event(line);
}

std::vector<char*> argv_of(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The environment of a started program: this one's, with the settings the hand-over
// changes; empty when it changes none (the program then gets this one's as it is).
std::vector<std::string> environment_for(const ProgramHandOver& hand_over) {
    std::vector<std::string> changed = hand_over.settings;
    const BackendTable& table = host_core().backends;
    if (hand_over.graphics == GraphicsPlace::sixel && table.graphics_choice_setting != nullptr)
        changed.push_back(std::string("QOR_GRAPHICS=") + table.graphics_choice_setting(GraphicsChoice::sixel));
    std::vector<std::string> env;
    if (changed.empty()) return env;
    auto replaced = [&](const char* entry) {
        for (const std::string& c : changed) {
            const size_t name = c.find('=') + 1;
            if (std::strncmp(entry, c.c_str(), name) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    env.insert(env.end(), changed.begin(), changed.end());
    return env;
}

int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// Forks a child that runs args with stdin_fd (when >= 0) as its standard input.  The
// child reports a failed exec through a close-on-exec pipe, so the parent knows before
// returning whether the program started.  The pid, or -1.
// child_mask, when given, is the signal mask the program starts with (the caller holds
// some signals off until it knows the program's pid); env, when not empty, its
// environment.
pid_t start_child(const std::vector<std::string>& args, int stdin_fd, int close_in_child,
                  const sigset_t* child_mask = nullptr, const std::vector<std::string>& env = {}, int stdout_fd = -1,
                  int stderr_fd = -1) {
    if (args.empty() || args[0].empty()) return -1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    std::vector<char*> argv = argv_of(args);
    std::vector<char*> envp = argv_of(env);
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        close(report[0]);
        if (close_in_child >= 0) close(close_in_child);
        if (stdin_fd >= 0) {
            dup2(stdin_fd, STDIN_FILENO);
            close(stdin_fd);
        }
        if (stdout_fd >= 0) {
            dup2(stdout_fd, STDOUT_FILENO);
            close(stdout_fd);
            const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
            if (none >= 0) dup2(none, STDERR_FILENO);
        }
        if (stderr_fd >= 0) dup2(stderr_fd, STDERR_FILENO);
        signal(SIGPIPE, SIG_DFL);
        for (int sig : passed_signals) signal(sig, SIG_DFL);
        if (child_mask != nullptr) sigprocmask(SIG_SETMASK, child_mask, nullptr);
        if (env.empty()) execvp(argv[0], argv.data());
        else execvpe(argv[0], argv.data(), envp.data());
        const int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    const ssize_t n = read_once(report[0], &error, sizeof error);
    close(report[0]);
    if (n > 0) {  // the exec failed: collect the child
        int ws;
        (void)wait_for_child(pid, &ws, 0);
        return -1;
    }
    return pid;
}

}  // namespace

std::vector<std::string> split_command(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '\\' && k + 1 < line.size()) {
            word += line[++k];
        } else if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

int host_replace_program(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    return host_replace_program(args[0], args);
}

int host_replace_program(const std::string& path, const std::vector<std::string>& args) {
    if (path.empty() || args.empty()) return -1;
    // A file that is not there leaves the caller as it was, display and all.
    if (path.find('/') != std::string::npos && ::access(path.c_str(), X_OK) != 0) return -1;
    log_start(path, args);
    host_release_display(true);
    std::vector<char*> argv = argv_of(args);
    execvp(path.c_str(), argv.data());
    return -1;
}

int host_run_program(const std::vector<std::string>& args, const ProgramHandOver& hand_over) {
    if (args.empty() || args[0].empty()) return -1;
    log_start(args[0], args);
    host_release_display(false);
    // After the release: a display that stays open hands the program its settings there.
    const std::vector<std::string> env = environment_for(hand_over);
    struct sigaction pass{}, earlier[std::size(passed_signals)];
    volatile sig_atomic_t& passed_signal = host_core().programs.passed_signal;
    passed_signal = 0;
    pass.sa_handler = pass_signal;
    sigemptyset(&pass.sa_mask);
    for (size_t k = 0; k < std::size(passed_signals); ++k) sigaction(passed_signals[k], &pass, &earlier[k]);
    // A signal that comes while the program starts waits until its pid is known.
    sigset_t held, previous;
    sigemptyset(&held);
    for (int sig : passed_signals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &previous);
    const pid_t pid = start_child(args, -1, -1, &previous, env);
    volatile sig_atomic_t& running_child = host_core().programs.running_child;
    if (pid >= 0) running_child = pid;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    int status = -1;
    if (pid >= 0) {
        int ws = 0;
        const pid_t r = wait_for_child(pid, &ws, 0);
        running_child = 0;
        if (r == pid) status = status_of(ws);
    }
    for (size_t k = 0; k < std::size(passed_signals); ++k) sigaction(passed_signals[k], &earlier[k], nullptr);
    // The signal was the caller's as well: now that the program has had it and ended,
    // it takes its course here, as the caller's own action for it says (it ends the
    // caller, unless that action is to ignore it or to handle it).
    if (passed_signal != 0) ::raise(passed_signal);
    host_retake_display();
    return status;
}

int host_program_output(const std::vector<std::string>& args, std::string* out) {
    out->clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = start_child(args, none, fds[0], nullptr, {}, fds[1]);
    if (none >= 0) close(none);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read_once(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (out->size() < 65536) out->append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int ws = 0;
    return wait_for_child(pid, &ws, 0) == pid ? status_of(ws) : -1;
}

int host_open_pipe(const std::vector<std::string>& args, HostPipe* pipe_out) {
    *pipe_out = HostPipe{};
    // A program that goes away must give a broken pipe, not end the system.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    // A file, not a pipe: the program can never wait on it while the caller feeds it.
    const int errors = memfd_create("qor-pipe-errors", MFD_CLOEXEC);
    const pid_t pid = start_child(args, fds[0], fds[1], nullptr, {}, -1, errors);
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        if (errors >= 0) close(errors);
        return -1;
    }
    pipe_out->pid = pid;
    pipe_out->fd = fds[1];
    pipe_out->error_fd = errors;
    return 0;
}

int host_pipe_write(HostPipe& p, const void* bytes, size_t count) {
    if (p.fd < 0 || p.broken) return -1;
    if (write_fully(p.fd, bytes, count) != static_cast<long>(count)) {
        p.broken = true;
        return -1;
    }
    return 0;
}

bool host_pipe_alive(HostPipe& p) {
    if (p.pid < 0 || p.fd < 0 || p.broken) return false;
    int ws = 0;
    const pid_t r = waitpid(p.pid, &ws, WNOHANG);
    if (r == 0) return true;
    // The program has ended (r == pid) or cannot be waited for: the pipe leads nowhere.
    if (r == p.pid) p.pid = -1;
    p.broken = true;
    return false;
}

namespace {

// The last line of the program's standard error that holds more than blanks, read once
// the program is gone; the file is closed.
void take_error_line(HostPipe& p) {
    if (p.error_fd < 0) return;
    char tail[4096];
    const off_t size = lseek(p.error_fd, 0, SEEK_END);
    const off_t from = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
    const long n = size > 0 ? read_fully_at(p.error_fd, tail, static_cast<size_t>(size - from), from) : 0;
    close(p.error_fd);
    p.error_fd = -1;
    std::string text(tail, n > 0 ? static_cast<size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const size_t start = text.find_last_of('\n');
    // A line for a sentence of the caller's: its beginning, where a program names itself.
    p.error_line = (start == std::string::npos ? text : text.substr(start + 1)).substr(0, 160);
}

}  // namespace

int host_close_pipe(HostPipe& p) {
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    if (p.pid < 0) {
        take_error_line(p);
        return -1;
    }
    int ws = 0;
    const pid_t r = wait_for_child(p.pid, &ws, 0);
    p.pid = -1;
    take_error_line(p);
    return r < 0 ? -1 : status_of(ws);
}

int host_close_pipe_within(HostPipe& p, int wait_ms, bool* stopped) {
    *stopped = false;
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    if (p.pid < 0) {
        take_error_line(p);
        return -1;
    }
    // Polled rather than timed by a signal: nothing here may disturb the caller's handlers.
    auto ended_within = [&](int ms, int* ws) {
        for (int waited = 0;; waited += 10) {
            const pid_t r = wait_for_child(p.pid, ws, WNOHANG);
            if (r != 0) return r;
            if (waited >= ms) return pid_t{0};
            const timespec step{0, 10 * 1000000L};
            nanosleep(&step, nullptr);
        }
    };
    int ws = 0;
    pid_t r = ended_within(wait_ms, &ws);
    if (r == 0) {
        *stopped = true;
        ::kill(p.pid, SIGTERM);
        r = ended_within(500, &ws);
        if (r == 0) {
            ::kill(p.pid, SIGKILL);
            r = wait_for_child(p.pid, &ws, 0);
        }
    }
    p.pid = -1;
    take_error_line(p);
    return r < 0 ? -1 : status_of(ws);
}

bool host_program_found(const std::string& program) {
    if (program.empty()) return false;
    auto executable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return executable(program);
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = folders.find(':', start);
        const std::string folder = folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (executable((folder.empty() ? "." : folder) + "/" + program)) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

std::string host_program_folder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    const std::string p(path);
    return p.substr(0, p.rfind('/'));
}
