// A program on a pseudo-terminal of the test's own: the test is the terminal.  It types
// bytes exactly as given (a stray byte, keys that must arrive together), reads all the
// program writes, answers the terminal queries it is told to (device attributes, the
// text-area size, the largest image), and can wait until the program has read all that
// was typed and waits for more.
#pragma once

#include <sys/types.h>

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
    bool ignore_hang_up = false;   // the program starts with SIGHUP ignored, as under nohup
};

class PtyTerminal {
public:
    // Starts argv[0] (a path) with argv in dir, TERM=xterm-256color, none of the
    // display settings of the test's own environment, and env.
    PtyTerminal(const TerminalPlay& play, const std::string& dir, const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& env);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    const std::string& out() const { return out_; }
    void type(const std::string& bytes);
    // Hangs up: the terminal's side closes, as when its window is closed.
    void hang_up();

    // Reads what the program writes until test(out) holds (up to timeout_ms: 20 s by
    // default, for a loaded machine running sanitized builds), answering its queries.
    bool wait_for(const std::function<bool(const std::string&)>& test, int timeout_ms = 20000);
    // Reads until the program waits for a key without a time limit, having read every
    // byte typed (it sits in a read of the terminal); false when it ended or the time
    // ran out.  reader, when given, is the process that is to read (a program the
    // started one started in turn).
    bool wait_until_reading(int timeout_ms = 20000, pid_t reader = 0);
    // The processes the started program has started and not yet waited for.
    std::vector<pid_t> children() const;
    // The most memory the running program has held (its peak resident set), in KB; -1
    // when it is not running.
    long peak_memory_kb() const;
    // The exit status once the program has ended (reading its last words; 128 + signal
    // for one a signal ended), or -1.
    int wait_exit(int timeout_ms = 20000);

private:
    bool read_some(int timeout_ms);
    void answer_queries();

    TerminalPlay play_;
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string out_;
    size_t scanned_ = 0;
};
