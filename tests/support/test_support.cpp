/*
 * Gives tests throwaway folders, small file and text helpers, and child processes with captured
 * output. A child is forked with its standard output and error sent to files in a scratch folder
 * owned by the same object; finish waits for it and reads both files back, so the folder must
 * outlive the process. run_command does that start and finish in one step, and
 * make_demo_installation chains two such runs. start_headless instead prepares the test process
 * itself.
 */
#include "tests/support/test_support.h"

#include "common/host/cp437.h"
#include "common/host/host.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

ScratchDir::ScratchDir() {
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy. On
    // failure path stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "qor-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* made = ::mkdtemp(buf.data());
    path = made != nullptr ? made : "";
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

std::vector<uint8_t> hex_bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    // -1 means no digit is pending. Separators are skipped even inside a byte, so "a c" gives
    // 0xac; a last digit without a partner is dropped.
    int nibble = -1;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

// A file that cannot be opened reads as an empty string; TmuxSession::wait_exit relies on this
// while the status file does not exist yet.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void write_file(const std::string& path, const std::vector<uint8_t>& content) {
    write_file(path, std::string(content.begin(), content.end()));
}

std::string bin_path(const std::string& name) { return std::string(QOR_BIN_DIR) + "/" + name; }

RunResult run_program(const std::string& name, const std::vector<std::string>& args, const std::string& dir,
                      const std::map<std::string, std::string>& env) {
    return run_command(bin_path(name), args, dir, env);
}

RunResult run_command(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const std::map<std::string, std::string>& env) {
    // The temporary lives until the result is built, so its capture folder is still there while
    // finish reads it.
    return StartedProgram(program, args, dir, env).finish();
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& dir, const std::map<std::string, std::string>& env) {
    const std::string out_path = capture_.file("out"), err_path = capture_.file("err");
    pid_ = ::fork();
    // The child leaves through _exit so that it does not run the test process's exit handlers or
    // flush its copied buffers. 126 means dir could not be entered, 127 that exec failed.
    if (pid_ == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The test process has QOR_DISPLAY set by its main, and the child must not inherit it. env
        // is applied afterwards, so a caller can still set these names.
        for (const char* v : {"QOR_DISPLAY", "QOR_KEYS", "QOR_KEYS_FILE", "QOR_SNAPSHOT_DIR", "QOR_TODAY"})
            ::unsetenv(v);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

StartedProgram::~StartedProgram() {
    // -1 stands for a finished child or a failed fork, and kill with -1 would signal every process
    // it may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string StartedProgram::err_so_far() const { return read_file(capture_.file("err")); }

RunResult StartedProgram::finish() {
    RunResult result;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the number may be reused by another process, so the destructor must no longer
    // kill it.
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(capture_.file("out"));
    result.err = read_file(capture_.file("err"));
    return result;
}

void start_headless(const std::string& keys, const std::string& snapshot_dir) {
    ::setenv("QOR_KEYS", keys.c_str(), 1);
    // Unsetting keeps an earlier test's folder from carrying over.
    if (snapshot_dir.empty()) ::unsetenv("QOR_SNAPSHOT_DIR");
    else ::setenv("QOR_SNAPSHOT_DIR", snapshot_dir.c_str(), 1);
    host_reset_for_tests();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        // Without a further newline end is npos, and substr clamps to the rest. "a\n\nb" gives
        // three lines, "a\n" one.
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

std::string cells(const std::string& line, int c, int n) {
    std::string out;
    size_t pos = 0;
    // Counts characters, not bytes: next_utf8 moves pos past one character. A row that ends early
    // gives fewer than n cells.
    for (int col = 0; pos < line.size() && col < c + n; ++col) {
        const size_t from = pos;
        next_utf8(line, &pos);
        if (col >= c) out += line.substr(from, pos - from);
    }
    return out;
}

bool make_demo_installation(const std::string& dir, const std::string& from, const std::string& to,
                            const char* today_text, std::string* why) {
    const RunResult installed = run_program("demo_install", {dir}, dir, {{"QOR_TODAY", today_text}});
    if (installed.status != 0) {
        *why = "demo_install: " + installed.err;
        return false;
    }
    std::error_code ec;
    for (const char* file : {"ZADERE1.DAZ", "QORLIB.MSG", "KEL.MSG"})
        std::filesystem::copy_file(bin_path(file), dir + "/" + file, std::filesystem::copy_options::overwrite_existing,
                                   ec);
    const RunResult demo = run_program("kel", {"demo", "--data", "QOR/DATA", "--from", from, "--to", to}, dir, {});
    if (demo.status != 0) {
        *why = "kel demo: " + demo.err;
        return false;
    }
    return true;
}
