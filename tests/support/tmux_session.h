// A program on a real terminal: one session of a tmux server of the test's own (its own
// socket, gone with the object), 80 x 25.  Keys go in with send-keys, the screen comes
// back with capture-pane, and the program's exit status is kept when it ends.
#pragma once

#include "tests/support/test_support.h"

#include <map>
#include <string>
#include <vector>

class TmuxSession {
public:
    // Whether tmux is installed (the tests that need it skip without).
    static bool available();

    TmuxSession();
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts program (a path) with args in dir, with env added; false when tmux refused.
    bool start(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env);
    // Keys by tmux's names ("Enter", "Escape", "Down"), and text typed as it stands.
    void keys(const std::string& names);
    void type(const std::string& text);
    // The screen's text, one line a row.
    std::string text();
    // Waits (up to 20 s, for a loaded machine running sanitized builds) until the screen
    // shows wanted; false, with a test failure showing the screen, when it never does.
    bool wait_for_text(const std::string& wanted);
    // The program's exit status once it has ended (up to 20 s), or -1.
    int wait_exit();

private:
    RunResult tmux(std::vector<std::string> args);
    std::string socket_;
    std::string socket_path_;
    std::string status_file_;
};
