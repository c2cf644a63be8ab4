// A program on a pseudo-terminal of the test's own, which plays the terminal: it answers
// the device-attributes query, the text-area size report and the image-limit query as
// told (or not at all), takes what the program writes, and types keys, several in one
// write when a test gives them so.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct TerminalPlay {
    int columns = 80, rows = 25;
    int pixel_w = 0, pixel_h = 0;  // the size in pixels the terminal's size reports
    std::string attributes_reply;  // the answer to ESC [ c; empty: none
    std::string area_reply;        // the answer to ESC [ 14 t; empty: none
    std::string limit_reply;       // the answer to ESC [ ? 2 ; 1 ; 0 S; empty: none
};

// A program on a pseudo-terminal; the test is the terminal.
class Pty {
    using Clock = std::chrono::steady_clock;

public:
    Pty(const TerminalPlay& play, const std::string& dir, const std::vector<std::string>& argv,
        const std::map<std::string, std::string>& env)
        : play_(play) {
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(play.columns);
        ws.ws_row = static_cast<unsigned short>(play.rows);
        ws.ws_xpixel = static_cast<unsigned short>(play.pixel_w);
        ws.ws_ypixel = static_cast<unsigned short>(play.pixel_h);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "NO_COLOR", "QOR_DISPLAY", "QOR_GRAPHICS",
                                  "QOR_KEYS", "QOR_KEYS_FILE", "QOR_SNAPSHOT_DIR"})
                ::unsetenv(v);
            ::setenv("TERM", "xterm-256color", 1);
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Pty() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    const std::string& out() const { return out_; }
    void type(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }

    // Reads what the program writes until test(out) holds (up to 20 s, for a loaded
    // machine running sanitized builds), answering its queries meanwhile.
    bool wait_for(const std::function<bool(const std::string&)>& test, int timeout_ms = 20000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!test(out_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !read_some(static_cast<int>(left))) return test(out_);
        }
        return true;
    }
    // The exit status once the program has ended (reading its last words), or -1.
    int wait_exit(int timeout_ms = 20000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (status_ < 0 && Clock::now() < deadline) {
            read_some(50);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        while (read_some(0)) {
        }
        return status_;
    }

private:
    // One read, waiting up to timeout_ms; false when nothing more can come.
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready <= 0) return ready == 0 && timeout_ms > 0;
        char buffer[65536];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        out_.append(buffer, static_cast<size_t>(n));
        answer_queries();
        return true;
    }
    // Answers the queries in the order they came, as a terminal does.
    void answer_queries() {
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
                if (found < at) {
                    at = found;
                    first = &q;
                }
            }
            if (first == nullptr) break;
            if (!first->second->empty()) type(*first->second);
            scanned_ = at + first->first.size();
        }
        if (out_.size() > scanned_ + 10) scanned_ = out_.size() - 10;
    }

    TerminalPlay play_;
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string out_;
    size_t scanned_ = 0;
};
