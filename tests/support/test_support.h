// Helpers shared by the tests: scratch folders, fixtures as hex, running programs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A fresh folder under the system's temporary directory, removed when the object goes.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Bytes from hex text ("ac 0f fd00"; blanks ignored).
std::vector<uint8_t> hex_bytes(const std::string& hex);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
void write_file(const std::string& path, const std::vector<uint8_t>& content);

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program of the build (bin/NAME) in dir with extra environment settings, its
// standard input from /dev/null.
// The same for any program, by its path.
RunResult run_command(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const std::map<std::string, std::string>& env);
RunResult run_program(const std::string& name, const std::vector<std::string>& args, const std::string& dir,
                      const std::map<std::string, std::string>& env);

// The same started and not yet waited for, to run beside the test: finish waits for it
// and gives what run_command gives; a program not finished is killed when the object goes.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                   const std::map<std::string, std::string>& env);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    int pid() const { return pid_; }
    // What it has written to standard error so far.
    std::string err_so_far() const;
    RunResult finish();

private:
    ScratchDir capture_;
    int pid_ = -1;
};

// The path of a program or message file in the build's bin/ folder.
std::string bin_path(const std::string& name);

// The lines of a text (a last line without its newline too).
std::vector<std::string> lines_of(const std::string& text);
// Columns c to c + n - 1 of a snapshot row (UTF-8, one character a cell).
std::string cells(const std::string& line, int c, int n);

// A demo installation in dir as the demo installer makes it (the parameter file of a
// new installation, "today" pinned to today_text), the message files of timing and
// setup, and a kel demo history from..to (YYYY-MM-DD) in QOR/DATA.  false, with the
// failing step's output in *why, when a step failed.
bool make_demo_installation(const std::string& dir, const std::string& from, const std::string& to,
                            const char* today_text, std::string* why);

// Sets the headless key script for in-process tests and starts from a fresh screen.
void start_headless(const std::string& keys, const std::string& snapshot_dir = "");
