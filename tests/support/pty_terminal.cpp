/*
 * Runs a program on a pseudo-terminal whose master side the test holds. All waiting methods go
 * through read_some, which appends output to out_ and answers any terminal queries found there, so
 * the program gets replies only while the test is in one of these waits. The exit status is stored
 * in status_ once the child is reaped; from then on the pid is no longer signalled or waited for.
 */
#include "tests/support/pty_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as waiting forever. Part of a millisecond
// counts as none left.
int ms_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyTerminal::PtyTerminal(const TerminalPlay& play, const std::string& dir, const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env)
    : play_(play) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(play.columns);
    ws.ws_row = static_cast<unsigned short>(play.rows);
    ws.ws_xpixel = static_cast<unsigned short>(play.pixel_w);
    ws.ws_ypixel = static_cast<unsigned short>(play.pixel_h);
    // The window size is set at the fork, so the program sees it from its first query. In the
    // child forkpty returns 0 with the terminal as its standard input, output and error.
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        // The child leaves through _exit, so it never runs the test process's exit handlers. 126
        // means the folder could not be entered, 127 that the program could not be started.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        // An ignored signal stays ignored across execv, whereas a handler would be reset.
        if (play.ignore_hang_up) ::signal(SIGHUP, SIG_IGN);
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "NO_COLOR", "QOR_DISPLAY", "QOR_GRAPHICS", "QOR_KEYS",
                              "QOR_KEYS_FILE", "QOR_SNAPSHOT_DIR"})
            ::unsetenv(v);
        ::setenv("TERM", "xterm-256color", 1);
        // Set last, so a test can put back a variable cleared above or replace TERM.
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

PtyTerminal::~PtyTerminal() {
    // A reaped pid may already belong to another process, hence the status_ check. SIGKILL works
    // even where SIGHUP is ignored, and the waitpid leaves no zombie.
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void PtyTerminal::type(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }

void PtyTerminal::hang_up() {
    if (master_ >= 0) ::close(master_);
    // -1 tells read_some and the destructor that the descriptor is gone, so it is not closed
    // twice.
    master_ = -1;
}

bool PtyTerminal::wait_for(const std::function<bool(const std::string&)>& test, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!test(out_)) {
        const int left = ms_left(deadline);
        // The test gets a last look at out_ when time runs out or the terminal ends. A quiet
        // read_some returns true, so silence alone doesn't end the wait early.
        if (left <= 0 || !read_some(left)) return test(out_);
    }
    return true;
}

bool PtyTerminal::wait_until_reading(int timeout_ms, pid_t reader) {
    if (reader == 0) reader = pid_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int seen = 0;
    while (status_ < 0 && ms_left(deadline) > 0) {
        read_some(5);
        // The system call it sits in: read (0) of its standard input (0), which it
        // makes only with nothing typed left to take.
        std::ifstream syscall("/proc/" + std::to_string(reader) + "/syscall");
        std::string number, fd;
        syscall >> number >> fd;
        seen = number == "0" && fd == "0x0" ? seen + 1 : 0;
        if (seen == 3) {  // three looks 5 ms apart: not a read between two others
            // Takes in what the program wrote before it settled into its read, so out() is
            // complete on return.
            while (read_some(0)) {
            }
            return true;
        }
        int status = 0;
        // Notices a program that ended instead of reading; the loop then stops and returns false.
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return false;
}

std::vector<pid_t> PtyTerminal::children() const {
    std::vector<pid_t> found;
    std::ifstream list("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    for (long child = 0; list >> child;) found.push_back(static_cast<pid_t>(child));
    return found;
}

long PtyTerminal::peak_memory_kb() const {
    if (status_ >= 0) return -1;
    // After the child is reaped its pid could name another process, so the check above comes
    // first. strtol skips the blanks after the six characters of "VmHWM:" and stops at the unit.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int PtyTerminal::wait_exit(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (status_ < 0 && Clock::now() < deadline) {
        // Reading goes on while waiting, since a program blocked on a full terminal buffer would
        // never exit.
        read_some(50);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    while (read_some(0)) {
    }
    return status_;
}

// One read, waiting up to timeout_ms; false when nothing more can come.
bool PtyTerminal::read_some(int timeout_ms) {
    if (master_ < 0) {
        // With the terminal closed it still sleeps out the timeout, so the loops in wait_exit and
        // wait_until_reading don't spin.
        if (timeout_ms > 0) ::poll(nullptr, 0, timeout_ms);
        return false;
    }
    pollfd p{master_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    // A quiet spell counts as true only with a positive timeout; at 0 it is false, which ends the
    // draining loops.
    if (ready <= 0) return ready == 0 && timeout_ms > 0;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    // On Linux the read fails once no process holds the other side open, so an error here means
    // the end of output.
    if (n <= 0) return false;
    out_.append(buffer, static_cast<size_t>(n));
    answer_queries();
    return true;
}

// Answers the queries in the order they came, as a terminal does.
void PtyTerminal::answer_queries() {
    const std::pair<std::string, const std::string*> queries[] = {
        {"\033[c", &play_.attributes_reply},
        {"\033[14t", &play_.area_reply},
        {"\033[?2;1;0S", &play_.limit_reply},
    };
    for (;;) {
        size_t at = std::string::npos;
        const std::pair<std::string, const std::string*>* first = nullptr;
        for (const auto& q : queries) {
            const size_t found = out_.find(q.first, scanned_);
            // npos is the largest size_t, so a query that isn't found never wins, and the earliest
            // one found does.
            if (found < at) {
                at = found;
                first = &q;
            }
        }
        if (first == nullptr) break;
        if (!first->second->empty()) type(*first->second);
        // Moves past the query even when its reply is empty, so it is neither answered twice nor
        // found again forever.
        scanned_ = at + first->first.size();
    }
    // The last 10 bytes are searched again next time, as a query may be split between two reads.
    // The longest is 9 bytes, so an unfinished one has at most 8 here. With 100 bytes out and
    // scanned_ at 20, it moves to 90.
    if (out_.size() > scanned_ + 10) scanned_ = out_.size() - 10;
}
