/*
 * Drives a program inside a detached tmux session and polls for what it shows and how it ends.
 * Each tmux call is a separate run of the tmux client, tied to the same server by the socket name.
 * start must come before keys, text and the waits; the program's exit status reaches wait_exit
 * through a file written by the shell that ran it.
 */
#include "tests/support/tmux_session.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// A word for the shell, as it stands.
std::string shell_word(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Together with the process id, keeps socket names apart between sessions of one process and
// between test processes running side by side.
int counter = 0;

const std::string tmux_program = "/usr/bin/tmux";

}  // namespace

bool TmuxSession::available() { return ::access(tmux_program.c_str(), X_OK) == 0; }

// status_file_ is built from socket_, so socket_ must stay declared first. No server runs until
// start.
TmuxSession::TmuxSession()
    : socket_("qor-test-" + std::to_string(::getpid()) + "-s" + std::to_string(counter++)),
      status_file_((std::filesystem::temp_directory_path() / (socket_ + ".status")).string()) {}

TmuxSession::~TmuxSession() {
    (void)tmux({"kill-server"});
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());  // tmux leaves it behind
    ::unlink(status_file_.c_str());
}

RunResult TmuxSession::tmux(std::vector<std::string> args) {
    // -f /dev/null keeps the user's own tmux configuration out of the test.
    args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
    return run_command(tmux_program, args, ".", {});
}

bool TmuxSession::start(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env) {
    std::string command = "env";
    for (const auto& [k, v] : env) command += " " + shell_word(k + "=" + v);
    command += " " + shell_word(program);
    for (const std::string& a : args) command += " " + shell_word(a);
    // The status goes to a file of its own; the session stays so the screen can be read.
    command += "; echo $? > " + shell_word(status_file_) + "; sleep 600";
    ::unlink(status_file_.c_str());
    // The old status file is removed first, or wait_exit could return the status of an earlier
    // run.
    if (tmux({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", dir, command}).status != 0) return false;
    // Asked after the session exists, since the running server supplies the path the destructor
    // unlinks.
    std::string path = tmux({"display", "-p", "-t", "t", "#{socket_path}"}).out;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    socket_path_ = path;
    return true;
}

void TmuxSession::keys(const std::string& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    size_t at = 0;
    while (at < names.size()) {
        const size_t end = names.find(' ', at);
        args.push_back(names.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    (void)tmux(args);
}

// -l sends "Enter" as five letters rather than the key, and -- lets text begin with a dash.
void TmuxSession::type(const std::string& text) { (void)tmux({"send-keys", "-t", "t", "-l", "--", text}); }

std::string TmuxSession::text() { return tmux({"capture-pane", "-t", "t", "-p"}).out; }

bool TmuxSession::wait_for_text(const std::string& wanted) {
    std::string last;
    for (int tries = 0; tries < 400; ++tries) {
        last = text();
        if (last.find(wanted) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen never showed \"" << wanted << "\"; it shows:\n" << last;
    return false;
}

int TmuxSession::wait_exit() {
    for (int tries = 0; tries < 400; ++tries) {
        const std::string status = read_file(status_file_);
        // The shell creates the file before echo fills it, so the closing newline marks a complete
        // number.
        if (!status.empty() && status.back() == '\n') return std::stoi(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}
