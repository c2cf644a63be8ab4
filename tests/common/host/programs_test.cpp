// Starting programs without a shell: start and wait, and start with a pipe.
#include "common/host/programs.h"

#include "common/host/host.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <cstdlib>

namespace {

TEST(SplitCommand, SplitsOnBlanksAndKeepsEverythingElse) {
    EXPECT_EQ(split_command("  lp -d  QUEUE\t-o raw "), (std::vector<std::string>{"lp", "-d", "QUEUE", "-o", "raw"}));
    // No shell: quotes and metacharacters are arguments like any other.
    EXPECT_EQ(split_command("echo 'a b' >x"), (std::vector<std::string>{"echo", "'a", "b'", ">x"}));
    EXPECT_TRUE(split_command("   ").empty());
    // A backslash keeps the character after it: a folder's blank, or a backslash.
    EXPECT_EQ(split_command("prnview - -o /home/a\\ b/c.pdf"), (std::vector<std::string>{"prnview", "-", "-o", "/home/a b/c.pdf"}));
    EXPECT_EQ(split_command("x a\\\\b c\\"), (std::vector<std::string>{"x", "a\\b", "c\\"}));
}

TEST(RunProgram, GivesTheExitStatusOrMinusOneWhenTheProgramCannotStart) {
    EXPECT_EQ(host_run_program({"true"}), 0);
    EXPECT_EQ(host_run_program({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(host_run_program({"/no/such/program"}), -1);
    EXPECT_EQ(host_run_program({"no-such-program-qor"}), -1);
    EXPECT_EQ(host_run_program({}), -1);
}

// The terminal's images are handed to the program started (the QOR_GRAPHICS choice
// sixel, in its environment only); the other places are its own to find.
TEST(RunProgram, HandsTheTerminalsImagesToTheProgramItStarts) {
    struct Case {
        const char* id;
        const char* caller;  // the caller's QOR_GRAPHICS, nullptr: unset
        GraphicsPlace handed;
        const char* program_sees;
    };
    const Case cases[] = {
        {"the terminal's images", nullptr, GraphicsPlace::sixel, "sixel"},
        {"the terminal's images over the caller's choice", "window", GraphicsPlace::sixel, "sixel"},
        {"the window is not handed on", nullptr, GraphicsPlace::window, "unset"},
        {"nothing handed: the caller's own", "none", GraphicsPlace::nowhere, "none"},
    };
    const char* saved = std::getenv("QOR_GRAPHICS");
    const std::string kept = saved != nullptr ? saved : "";
    // Exit 0 when the program sees what it should, and one setting of it at most.
    const std::string check =
        "[ \"${QOR_GRAPHICS-unset}\" = \"$1\" ] && [ \"$(env | grep -c '^QOR_GRAPHICS=')\" -le 1 ]";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.caller != nullptr) ::setenv("QOR_GRAPHICS", c.caller, 1);
        else ::unsetenv("QOR_GRAPHICS");
        EXPECT_EQ(host_run_program({"sh", "-c", check, "sh", c.program_sees}, {.graphics = c.handed, .settings = {}}), 0);
        const char* after = std::getenv("QOR_GRAPHICS");
        EXPECT_EQ(after != nullptr ? std::string(after) : "unset", c.caller != nullptr ? c.caller : "unset");
    }
    if (saved != nullptr) ::setenv("QOR_GRAPHICS", kept.c_str(), 1);
    else ::unsetenv("QOR_GRAPHICS");
}

// Settings handed over replace the caller's in the program's environment, and only there.
TEST(RunProgram, HandsItsSettingsToTheProgramOnly) {
    ::setenv("QOR_LPT1", "caller.prn", 1);
    const std::string check = "[ \"$QOR_LPT1\" = '|prnview - -o a\\ b.pdf' ] && [ \"$(env | grep -c '^QOR_LPT1=')\" = 1 ]";
    EXPECT_EQ(host_run_program({"sh", "-c", check}, {.graphics = GraphicsPlace::nowhere,
                                                     .settings = {"QOR_LPT1=|prnview - -o a\\ b.pdf"}}), 0);
    EXPECT_STREQ(std::getenv("QOR_LPT1"), "caller.prn");
    ::unsetenv("QOR_LPT1");
}

TEST(ProgramOutput, GivesWhatTheProgramWritesAndItsStatus) {
    std::string out;
    EXPECT_EQ(host_program_output({"sh", "-c", "echo /home/ann/Documents; echo noise >&2; exit 3"}, &out), 3);
    EXPECT_EQ(out, "/home/ann/Documents\n");
    EXPECT_EQ(host_program_output({"sh", "-c", "head -c 100000 /dev/zero"}, &out), 0);
    EXPECT_EQ(out.size(), 65536u);
    EXPECT_EQ(host_program_output({"cat"}, &out), 0);  // its input is empty
    EXPECT_EQ(out, "");
    EXPECT_EQ(host_program_output({"no-such-program-qor"}, &out), -1);
}

TEST(RunProgram, ReplaceRefusesAProgramThatCannotStart) {
    EXPECT_EQ(host_replace_program({"/no/such/program"}), -1);
    EXPECT_EQ(host_replace_program({}), -1);
}

TEST(OpenPipe, FeedsTheProgramsStandardInput) {
    ScratchDir dir;
    HostPipe p;
    ASSERT_EQ(host_open_pipe({"dd", "of=" + dir.file("out"), "status=none"}, &p), 0);
    EXPECT_TRUE(host_pipe_alive(p));
    const std::string bytes("A\0\x1b" "B\n", 5);
    EXPECT_EQ(host_pipe_write(p, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(host_close_pipe(p), 0);
    EXPECT_EQ(read_file(dir.file("out")), bytes);
}

// What the program says on its standard error stays off the caller's screen; its last
// line is kept for the caller to report.
TEST(OpenPipe, TheProgramsLastComplaintIsKept) {
    struct Case {
        const char* id;
        std::string script;
        const char* line;
    };
    const Case cases[] = {
        {"the last line that says something", "cat >/dev/null; echo one >&2; printf 'lp: no such queue\\n\\n' >&2; exit 1",
         "lp: no such queue"},
        {"nothing said", "cat >/dev/null", ""},
        {"more than a page said", "cat >/dev/null; head -c 100000 /dev/zero | tr '\\0' x >&2; echo >&2; echo last >&2", "last"},
        {"a line too long for a sentence", "cat >/dev/null; head -c 1000 /dev/zero | tr '\\0' y >&2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HostPipe p;
        ASSERT_EQ(host_open_pipe({"sh", "-c", c.script}, &p), 0);
        EXPECT_EQ(host_pipe_write(p, "x", 1), 0);
        (void)host_close_pipe(p);
        if (c.line != nullptr) EXPECT_EQ(p.error_line, c.line);
        else EXPECT_EQ(p.error_line, std::string(160, 'y'));  // its beginning
        EXPECT_EQ(p.error_fd, -1);
    }
}

TEST(OpenPipe, AProgramThatEndedBreaksThePipeAndCannotStartIsRefused) {
    HostPipe missing;
    EXPECT_EQ(host_open_pipe({"no-such-program-qor", "-o", "raw"}, &missing), -1);

    HostPipe p;
    ASSERT_EQ(host_open_pipe({"false"}, &p), 0);
    // It ends at once without reading; wait until the host sees it.
    for (int k = 0; k < 400 && host_pipe_alive(p); ++k) host_run_program({"sleep", "0.005"});
    EXPECT_FALSE(host_pipe_alive(p));
    char block[65536] = {};
    EXPECT_EQ(host_pipe_write(p, block, sizeof block), -1);  // no SIGPIPE: a refusal
    EXPECT_EQ(host_pipe_write(p, block, 1), -1);             // and it stays broken
    host_close_pipe(p);
}

// A program that goes on after its input was closed is waited for only so long, then
// ended: asked to terminate, and killed when it does not.
TEST(OpenPipe, AProgramThatDoesNotEndInTimeIsEnded) {
    struct Case {
        const char* id;
        std::vector<std::string> args;
        bool stopped;
        int status;
    };
    const Case cases[] = {
        {"ends when its input ends", {"cat"}, false, 0},
        {"ends with a status of its own", {"sh", "-c", "cat >/dev/null; exit 3"}, false, 3},
        {"goes on: terminated", {"sleep", "30"}, true, 128 + SIGTERM},
        {"ignores the request: killed", {"sh", "-c", "trap '' TERM; exec sleep 30"}, true, 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HostPipe p;
        ASSERT_EQ(host_open_pipe(c.args, &p), 0);
        bool stopped = !c.stopped;
        EXPECT_EQ(host_close_pipe_within(p, 100, &stopped), c.status);
        EXPECT_EQ(stopped, c.stopped);
        EXPECT_EQ(p.pid, -1);
    }
}

TEST(ProgramFound, LooksOnThePathOrAtThePathGiven) {
    EXPECT_TRUE(host_program_found("sh"));
    EXPECT_TRUE(host_program_found("/bin/sh"));
    EXPECT_FALSE(host_program_found("no-such-program-qor"));
    EXPECT_FALSE(host_program_found("/etc/passwd"));  // there, but no program
    EXPECT_FALSE(host_program_found("/tmp"));
    EXPECT_FALSE(host_program_found(""));
}

}  // namespace

namespace {

// The key script goes on in a started program from where its parent stands, and the
// parent goes on after the last key the program read; the start is logged.
TEST(RunProgram, AStartedProgramContinuesTheKeyScriptAndTheCallerGoesOnAfterIt) {
    ScratchDir snaps, out;
    ::setenv("QOR_DISPLAY", "headless", 1);
    start_headless("a b c d", snaps.path);
    EXPECT_EQ(host_read_key().code, 'a');
    // The child reads two keys (b and c): it says it stopped at step 3.
    const std::string seen = out.file("step");
    EXPECT_EQ(host_run_program({"sh", "-c", "echo $QOR_KEYS_STEP > " + seen + "; echo 3 > \"$QOR_KEYS_REPORT\"", "x"}), 0);
    EXPECT_EQ(read_file(seen), "1\n");
    EXPECT_EQ(host_read_key().code, 'd');
    // A program that reads nothing leaves the caller where it was.
    start_headless("a b", snaps.path);
    EXPECT_EQ(host_read_key().code, 'a');
    EXPECT_EQ(host_run_program({"true"}), 0);
    EXPECT_EQ(host_read_key().code, 'b');
    const std::string log = read_file(snaps.file("events.log"));
    EXPECT_NE(log.find("exec sh -c echo $QOR_KEYS_STEP"), std::string::npos) << log;
    EXPECT_NE(log.find("exec true\n"), std::string::npos) << log;
    // The caller's own settings are as they were, and the report file is gone.
    EXPECT_EQ(std::getenv("QOR_KEYS_REPORT"), nullptr);
    EXPECT_EQ(std::getenv("QOR_KEYS_STEP"), nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(snaps.path))
        EXPECT_EQ(entry.path().filename().string().rfind(".keys-", 0), std::string::npos);
    host_reset_for_tests();
}

// A signal that would end the caller while a program runs goes to the program first,
// and once the program has ended, ends the caller too: one signal for both.  A caller
// that ignores the signal (nohup) lives on and sees the program ended.  The caller is a
// process of its own here, so that the signal may end it.
TEST(RunProgram, EndingSignalsGoToTheProgramAndThenEndTheCaller) {
    struct Case {
        int sig;
        bool caller_ignores;
    };
    const Case cases[] = {{SIGINT, false}, {SIGQUIT, false}, {SIGHUP, false}, {SIGTERM, false}, {SIGHUP, true}};
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << strsignal(c.sig) << (c.caller_ignores ? ", ignored by the caller" : ""));
        const std::string seen = dir.file("seen");
        std::filesystem::remove(seen);
        // The program sends the signal to its caller and says when it gets it, passed on.
        const std::string script = "trap 'echo passed > " + seen + "; kill $!; exit 9' " + std::to_string(c.sig) +
                                   "; kill -" + std::to_string(c.sig) + " $PPID; sleep 5 & wait";
        const pid_t caller = ::fork();
        ASSERT_GE(caller, 0);
        if (caller == 0) {
            const struct rlimit no_core {};
            ::setrlimit(RLIMIT_CORE, &no_core);
            if (c.caller_ignores) ::signal(c.sig, SIG_IGN);
            const int status = host_run_program({"sh", "-c", script});
            ::_exit(status == 9 ? 0 : 1);
        }
        int ws = 0;
        ASSERT_EQ(::waitpid(caller, &ws, 0), caller);
        EXPECT_EQ(read_file(seen), "passed\n") << "the program had the signal";
        if (c.caller_ignores) {
            EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "the caller lived on and saw the program's status";
        } else {
            EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == c.sig) << "the signal ended the caller after";
        }
    }
}

}  // namespace
