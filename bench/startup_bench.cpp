// The programs started as processes and timed from the start to the end of each: what
// a user waits for before the first screen, since each of these shows it and is ended
// by the one key of its script.
//
//   timing       function 5, headless: the load, the analysis and the first frame of
//                the market timing screen, then Esc
//   menu         the menu's first screen, then Esc
//   launcher     the display found, the menu started in its place, its first screen,
//                then Esc
//   setup        the system parameter screen, then Esc
//   kel          kel --version: the tool only starts and ends (it links the engine,
//                cairo and libpng), for comparison
//
// Each run gets the demo installation of the tests (12/22/2023 to 12/21/2026, "today"
// 12/22/2026) in a scratch folder, made once.  The programs are those beside this
// benchmark in bin/; QOR_STARTUP_COMPARE=DIR adds the same programs of another build's
// bin folder (the name of each such case ends in "/other"), so that two builds can be
// set side by side in one run (--benchmark_enable_random_interleaving=true interleaves
// them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Program {
    const char* name;
    std::vector<std::string> args;  // after argument 0
};

const Program programs[] = {
    {"timing", {"S", "17158", "0", "5", "3", "5", "1"}},
    {"menu", {"F", "-1", "3", "5", "1", "1"}},
    {"launcher", {}},
    {"setup", {"S", "17158", "1", "1", "3", "5", "1"}},
    {"kel", {"--version"}},
};

std::string own_bin_folder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Runs a program in dir with the environment given on top of this one's; its exit
// status, or -1 when it could not be started or did not end by itself.
int run(const std::string& path, const std::vector<std::string>& args, const std::string& dir,
        const std::vector<std::string>& settings) {
    std::vector<std::string> env = settings;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);  // the first of a name counts
    std::vector<char*> argv{const_cast<char*>(path.c_str())}, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The folder to run in: posix_spawn has no such action before glibc 2.29's
    // _np form, which Debian 12's glibc 2.36 has.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::vector<std::string> settings = {"QOR_DISPLAY=headless", "QOR_KEYS=Esc", "QOR_TODAY=12/22/2026",
                                           "QOR_ADAPTER=VGA", "QOR_COLOUR=1"};

// The demo installation, made once with the programs of this build.
struct Installation {
    std::string dir = (std::filesystem::temp_directory_path() / "qor-bench-startup").string();
    bool made = false;
    Installation() {
        const std::string bin = own_bin_folder();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::error_code ec;
        for (const char* file : {"ZADERE1.DAZ", "QORLIB.MSG", "KEL.MSG"})
            std::filesystem::copy_file(bin + "/" + file, dir + "/" + file, ec);
        made = !ec && run(bin + "/demo_install", {dir, "--holidays-of", "2026"}, dir, settings) == 0 &&
               run(bin + "/kel", {"demo", "--data", "QOR/DATA", "--from", "2023-12-22", "--to", "2026-12-21"}, dir,
                   settings) == 0;
    }
    ~Installation() { std::filesystem::remove_all(dir); }
};

const Installation& installation() {
    static const Installation i;
    return i;
}

void BM_Start(benchmark::State& state, std::string path, std::vector<std::string> args) {
    const Installation& i = installation();
    if (!i.made) {
        state.SkipWithError("the demo installation could not be made");
        return;
    }
    for (auto _ : state) {
        if (run(path, args, i.dir, settings) != 0) {
            state.SkipWithError((path + " did not end with status 0").c_str());
            break;
        }
    }
}

int register_programs() {
    const std::string own = own_bin_folder();
    const char* other = std::getenv("QOR_STARTUP_COMPARE");
    for (const Program& p : programs) {
        benchmark::RegisterBenchmark((std::string("BM_Start/") + p.name).c_str(), BM_Start, own + "/" + p.name, p.args)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (other != nullptr && *other != '\0')
            benchmark::RegisterBenchmark((std::string("BM_Start/") + p.name + "/other").c_str(), BM_Start,
                                         std::string(other) + "/" + p.name, p.args)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return 0;
}
const int registered = register_programs();

}  // namespace
