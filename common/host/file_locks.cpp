#include "common/host/file_locks.h"

#include "common/host/dos_files.h"
#include "common/host/host_core.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

static_assert(sizeof(off_t) == 8, "the lock's range lies past 2^40");

// Far past the end of any file the system keeps (a history holds at most 32767 blocks),
// and wide enough for every process id the system gives (below 2^22) times 16 writers.
constexpr off_t lock_base = off_t{1} << 40;
constexpr off_t lock_span = off_t{1} << 30;
constexpr int writer_slots = 16;

// Leftovers younger than this may belong to a save that is still being written by a
// program that takes no lock (an older version of this system): they are left alone.
constexpr time_t leftover_age_s = 3600;

struct flock lock_range(off_t code) {
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = lock_base + code;
    range.l_len = lock_span - code;
    return range;
}

off_t code_of(FileWriter writer) {
    return static_cast<off_t>(::getpid()) * writer_slots + static_cast<off_t>(writer);
}

// Who holds a lock whose range starts at start.
LockHolder holder_at(off_t start) {
    const off_t code = start - lock_base;
    LockHolder holder;
    holder.pid = static_cast<long>(code / writer_slots);
    holder.writer = static_cast<FileWriter>(code % writer_slots);
    return holder;
}

bool lock_fd(int fd, FileWriter writer) {
    struct flock range = lock_range(code_of(writer));
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

HeldLock* held_for(const std::string& target) {
    for (HeldLock& h : host_core().locks.held)
        if (!h.target.empty() && h.target == target) return &h;
    return nullptr;
}

HeldLock* free_entry() {
    for (HeldLock& h : host_core().locks.held)
        if (h.target.empty()) return &h;
    return nullptr;
}

void hold(const std::string& target, int fd, FileWriter writer) {
    HeldLock* h = free_entry();
    if (h == nullptr) {
        // More files than a program ever writes at once: the lock is kept with the open
        // file (and given back at the end of the process), without being carried along.
        return;
    }
    h->target = target;
    h->fd = fd;
    h->writer = writer;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pattern of a replacement's hidden name: "." NAME "." and six letters or digits.
bool hidden_leftover_of(const char* entry, const std::string& name) {
    const size_t length = std::strlen(entry);
    if (length != name.size() + 8 || entry[0] != '.' || entry[name.size() + 1] != '.') return false;
    if (std::strncmp(entry + 1, name.c_str(), name.size()) != 0) return false;
    for (size_t k = name.size() + 2; k < length; ++k) {
        const char c = entry[k];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes what interrupted saves of target left beside it: old enough, and no writer's.
void remove_leftovers(const std::string& target) {
    const std::string folder = folder_of(target), name = name_of(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dir_fd = ::dirfd(dir);
    const time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const bool old_name = std::strlen(e->d_name) == name.size() + 4 &&
                              std::strncmp(e->d_name, name.c_str(), name.size()) == 0 &&
                              std::strcmp(e->d_name + name.size(), ".new") == 0;
        if (!old_name && !hidden_leftover_of(e->d_name, name)) continue;
        struct stat st{};
        if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < leftover_age_s) continue;
        // A save in progress holds its new file's lock: that one is not a leftover.
        const int fd = ::openat(dir_fd, e->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct flock probe = lock_range(0);
        const bool free = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
        ::close(fd);
        if (free) (void)::unlinkat(dir_fd, e->d_name, 0);
    }
    ::closedir(dir);
}

struct Subject {
    const char* file;
    const char* what;  // with its verb
    const char* of;    // after "writing"
};
constexpr Subject subjects[] = {
    {"KEL.HST", "The market history is", "the market history"},
    {"SYSPARMS.IDX", "The system parameters are", "the system parameters"},
    {"KEL.PLT", "The indicator constants are", "the indicator constants"},
};

const Subject* subject_of(const char* dos_path) {
    const char* name = dos_path;
    for (const char* p = dos_path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    for (const Subject& s : subjects)
        if (::strcasecmp(name, s.file) == 0) return &s;
    return nullptr;
}

std::string holder_text(const LockHolder& holder) {
    return std::string(file_writer_name(holder.writer)) + ", process " + std::to_string(holder.pid);
}

}  // namespace

const char* file_writer_name(FileWriter writer) {
    switch (writer) {
        case FileWriter::data_maintenance: return "data maintenance";
        case FileWriter::kel_import: return "kel import";
        case FileWriter::kel_demo: return "kel demo";
        case FileWriter::kel_new: return "kel new";
        case FileWriter::parameter_screen: return "set-up's parameter screen";
        case FileWriter::holiday_screen: return "set-up's holiday screen";
        case FileWriter::colour_screen: return "set-up's colour screen";
        case FileWriter::initialisation: return "set-up's initialisation";
        case FileWriter::timing_screen: return "the market timing screen";
        case FileWriter::demo_install: return "demo_install";
        case FileWriter::kel_holidays: return "kel holidays";
        case FileWriter::menu: return "the menu";
    }
    return "a program of this system";
}

bool file_writer_is_brief(FileWriter writer) {
    switch (writer) {
        case FileWriter::kel_import:
        case FileWriter::kel_demo:
        case FileWriter::kel_new:
        case FileWriter::timing_screen:
        case FileWriter::demo_install:
        case FileWriter::kel_holidays:
        case FileWriter::menu: return true;
        default: return false;
    }
}

std::string lock_target_of(const char* host_path) {
    char resolved[PATH_MAX];
    if (::realpath(host_path, resolved) != nullptr) return resolved;
    // Not there (or a link that leads nowhere): its folder resolved, and its own name,
    // so that the name a link stands under is where the file would be made.
    const std::string path = host_path;
    if (::realpath(folder_of(path).c_str(), resolved) != nullptr) {
        std::string folder = resolved;
        if (folder != "/") folder += '/';
        return folder + name_of(path);
    }
    return path;
}

int host_lock_file(const char* dos_path, FileWriter me, LockHolder* holder, LockWaitNotice notice, void* context) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return lock_unusable;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms);
    bool told = false;
    for (;;) {
        const std::string target = lock_target_of(host);
        if (const HeldLock* h = held_for(target)) return h->fd >= 0 ? lock_taken : lock_no_file;
        // Opened without waiting, as every file of the system is: a pipe in a file's
        // place would keep the writer waiting for a reader.
        const int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) {
                hold(target, -1, me);
                return lock_no_file;
            }
            struct stat st{};
            if ((err == EACCES || err == EROFS || err == EPERM) && ::stat(target.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode))
                return lock_read_only;
            return lock_unusable;
        }
        struct stat opened{};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return lock_unusable;
        }
        if ((opened.st_mode & S_IWUSR) == 0) {
            ::close(fd);
            return lock_read_only;
        }
        if (lock_fd(fd, me)) {
            // The name may have passed to a new file while this one was opened: the lock
            // of the file under the name is the one that counts.
            struct stat now{};
            if (::stat(target.c_str(), &now) != 0 || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev) {
                ::close(fd);
                continue;
            }
            hold(target, fd, me);
            remove_leftovers(target);
            return lock_taken;
        }
        if (errno != EAGAIN && errno != EACCES) {
            // A file system without record locks: the writer goes on as it always did.
            hold(target, fd, me);
            remove_leftovers(target);
            return lock_taken;
        }
        struct flock probe = lock_range(code_of(me));
        const bool asked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
        ::close(fd);
        if (asked && probe.l_type == F_UNLCK) continue;  // given back meanwhile
        *holder = holder_at(asked ? probe.l_start : lock_base);
        if (!file_writer_is_brief(holder->writer) || std::chrono::steady_clock::now() >= deadline) return lock_held;
        if (!told && notice != nullptr) notice(*holder, context);
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void host_unlock_file(const char* dos_path) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return;
    HeldLock* h = held_for(lock_target_of(host));
    if (h == nullptr) return;
    if (h->fd >= 0) ::close(h->fd);
    *h = HeldLock{};
}

bool host_holds_lock(const char* dos_path) {
    char host[PATH_MAX];
    return host_path_into(dos_path, host, sizeof host) && held_for(lock_target_of(host)) != nullptr;
}

bool host_lock_holder(const char* dos_path, LockHolder* holder) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return false;
    const int fd = ::open(lock_target_of(host).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    // A read lock's probe meets every write lock in the range.
    struct flock probe = lock_range(0);
    probe.l_type = F_RDLCK;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    if (held) *holder = holder_at(probe.l_start);
    return held;
}

std::string lock_refusal(const char* dos_path, const LockHolder& holder) {
    const Subject* s = subject_of(dos_path);
    const std::string what = s != nullptr ? s->what : std::string(dos_path) + " is";
    return what + " open for writing by another program (" + holder_text(holder) + "); try again when it has ended.";
}

std::string lock_waiting(const char* dos_path, const LockHolder& holder) {
    const Subject* s = subject_of(dos_path);
    const std::string of = s != nullptr ? s->of : std::string(dos_path);
    return std::string("Waiting for ") + file_writer_name(holder.writer) + " (process " + std::to_string(holder.pid) +
           ") to finish writing " + of + ".";
}

bool lock_awaits_file(const std::string& target) {
    const HeldLock* h = held_for(target);
    return h != nullptr && h->fd < 0;
}

bool carry_lock(const std::string& target, int new_fd) {
    const HeldLock* h = held_for(target);
    return h != nullptr && lock_fd(new_fd, h->writer);
}

void carried_lock_landed(const std::string& target, int new_fd) {
    HeldLock* h = held_for(target);
    if (h == nullptr) return;
    if (h->fd >= 0) ::close(h->fd);
    h->fd = new_fd;
}

std::string hidden_name_beside(const std::string& target) {
    std::string folder = folder_of(target);
    if (folder != "/") folder += '/';
    return folder + "." + name_of(target) + ".XXXXXX";
}
