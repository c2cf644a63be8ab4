#include "common/host/dos_files.h"

#include "common/host/file_locks.h"
#include "common/host/host_core.h"
#include "common/host/io_retry.h"
#include "common/host/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The failure hook: true when this write is the one that fails.
bool write_fails() {
    FileHooks& hooks = host_core().files;
    return hooks.writes_until_failure > 0 && --hooks.writes_until_failure == 0;
}

// The kill hook: the write (half of it when torn), then the end of the process.
void kill_if_due(int fd, const void* buffer, long count, long offset) {
    FileHooks& hooks = host_core().files;
    if (hooks.writes_until_kill <= 0 || --hooks.writes_until_kill != 0) return;
    const auto reached = static_cast<size_t>(hooks.kill_tears ? count / 2 : count);
    if (offset < 0) (void)!::write(fd, buffer, reached);
    else (void)!::pwrite(fd, buffer, reached, offset);
    ::raise(SIGKILL);
}

char current_drive_letter() {
    const char* setting = std::getenv("QOR_CURRENT_DRIVE");
    if (setting != nullptr && std::isalpha(static_cast<unsigned char>(setting[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(setting[0])));
    return 'C';
}

// The host directory of a drive; "." for a drive without a setting.
const char* drive_root(char letter) {
    char name[] = "QOR_DRIVE_X";
    name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char* root = std::getenv(name);
    return root != nullptr && root[0] != '\0' ? root : ".";
}

// Appends "/" and the entry of the directory path[0..length) whose name equals want
// ignoring case (the exact name is preferred, and a name that does not exist keeps its
// spelling).  False when the result does not fit.
bool append_matched(char* path, size_t* length, size_t size, const char* want, size_t want_length) {
    if (*length + 1 + want_length + 1 > size) return false;
    const size_t dir_end = *length;
    path[(*length)++] = '/';
    std::memcpy(path + *length, want, want_length);
    path[*length + want_length] = '\0';
    struct stat st;
    if (::stat(path, &st) != 0) {
        path[dir_end] = '\0';
        DIR* d = ::opendir(dir_end == 0 ? "/" : path);
        path[dir_end] = '/';
        if (d != nullptr) {
            while (dirent* e = ::readdir(d)) {
                if (std::strlen(e->d_name) == want_length && ::strncasecmp(e->d_name, want, want_length) == 0) {
                    std::memcpy(path + *length, e->d_name, want_length);
                    break;
                }
            }
            ::closedir(d);
        }
    }
    *length += want_length;
    return true;
}

int error_from_errno(int err) {
    switch (err) {
        case ENOENT: return dos_file_not_found;
        case ENOTDIR: return dos_path_not_found;
        case EMFILE: case ENFILE: return dos_too_many_open_files;
        default: return dos_access_denied;
    }
}

// A whole transfer's answer as the DOS services give it (io_retry.h).
long dos_result(long moved) { return moved < 0 ? error_from_errno(errno) : moved; }

}  // namespace

bool host_path_into(const char* dos_path, char* out, size_t size) {
    const char* path = dos_path != nullptr ? dos_path : "";
    const char* base = ".";
    size_t pos = 0;
    if (path[0] != '\0' && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        base = drive_root(path[0]);
        pos = 2;
    } else if (path[0] == '/') {
        base = "";  // a host path (the tools and tests name files this way)
    } else if (path[0] == '\\') {
        base = drive_root(current_drive_letter());
    }
    size_t length = std::strlen(base);
    if (length + 1 > size) return false;
    std::memcpy(out, base, length + 1);
    // The path as it is spelt is the common case: when it exists, one look settles it.
    {
        size_t n = length;
        bool fits = true;
        if (path[pos] != '\0' && path[pos] != '\\' && path[pos] != '/') {
            if (n + 1 >= size) fits = false;
            else out[n++] = '/';
        }
        for (size_t k = pos; fits && path[k] != '\0'; ++k) {
            if (n + 1 >= size) fits = false;
            else out[n++] = path[k] == '\\' ? '/' : path[k];
        }
        if (fits && n > length) {
            out[n] = '\0';
            struct stat st;
            if (::stat(out, &st) == 0) return true;
        }
        out[length] = '\0';
    }
    // Otherwise each part between slashes of either kind is matched as DOS would.
    while (path[pos] != '\0') {
        while (path[pos] == '\\' || path[pos] == '/') ++pos;
        const size_t start = pos;
        while (path[pos] != '\0' && path[pos] != '\\' && path[pos] != '/') ++pos;
        const size_t part = pos - start;
        if (part == 0 || (part == 1 && path[start] == '.')) continue;
        if (!append_matched(out, &length, size, path + start, part)) return false;
    }
    return true;
}

std::string host_path_of(const char* dos_path) {
    char buffer[PATH_MAX];
    return host_path_into(dos_path, buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

int dos_open(const char* dos_path, DosOpenMode mode) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return dos_path_not_found;
    int flags = O_RDONLY;
    if (mode == dos_write_only) flags = O_WRONLY;
    if (mode == dos_read_write) flags = O_RDWR;
    // Opened without waiting: a pipe or a device in a file's place would keep the program
    // waiting for a writer.  Only regular files are the system's files, and their reads
    // and writes do not heed the flag, so it stays.
    const int fd = ::open(host, flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return error_from_errno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return dos_access_denied;
    }
    // A file its owner may not write is read-only, as DOS's read-only attribute makes a
    // file, for root too: it is opened for reading only.
    if (mode != dos_read_only && (st.st_mode & S_IWUSR) == 0) {
        ::close(fd);
        return dos_access_denied;
    }
    return fd;
}

int dos_create(const char* dos_path, bool private_file) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return dos_path_not_found;
    const mode_t perms = private_file ? 0600 : 0666;
    const int fd = ::open(host, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, perms);
    if (fd < 0) return error_from_errno(errno);
    return fd;
}

long dos_read(int handle, void* buffer, long count) {
    if (handle < 0) return dos_invalid_handle;
    if (count <= 0) return 0;
    return dos_result(read_fully(handle, buffer, static_cast<size_t>(count)));
}

long dos_write(int handle, const void* buffer, long count) {
    if (handle < 0) return dos_invalid_handle;
    if (write_fails()) {
        errno = EIO;
        return dos_access_denied;
    }
    kill_if_due(handle, buffer, count, -1);
    if (count <= 0) return 0;
    return dos_result(write_fully(handle, buffer, static_cast<size_t>(count)));
}

long dos_read_at(int handle, long offset, void* buffer, long count) {
    if (handle < 0) return dos_invalid_handle;
    if (count <= 0) return 0;
    return dos_result(read_fully_at(handle, buffer, static_cast<size_t>(count), offset));
}

long dos_write_at(int handle, long offset, const void* buffer, long count) {
    if (handle < 0) return dos_invalid_handle;
    if (write_fails()) {
        errno = EIO;
        return dos_access_denied;
    }
    kill_if_due(handle, buffer, count, offset);
    if (count <= 0) return 0;
    return dos_result(write_fully_at(handle, buffer, static_cast<size_t>(count), offset));
}

long dos_file_size(int handle) {
    if (handle < 0) return dos_invalid_handle;
    struct stat st;
    if (::fstat(handle, &st) != 0) return error_from_errno(errno);
    return static_cast<long>(st.st_size);
}

bool dos_handle_identity(int handle, DosFileIdentity* identity, long* size_bytes) {
    struct stat st;
    if (handle < 0 || ::fstat(handle, &st) != 0) return false;
    *identity = DosFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    *size_bytes = static_cast<long>(st.st_size);
    return true;
}

bool host_path_identity(const char* host_path, DosFileIdentity* identity) {
    struct stat st;
    if (host_path == nullptr || ::stat(host_path, &st) != 0) return false;
    *identity = DosFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

long dos_seek(int handle, long offset, DosSeekOrigin origin) {
    if (handle < 0) return dos_invalid_handle;
    const int whence = origin == dos_seek_start ? SEEK_SET : origin == dos_seek_current ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(handle, offset, whence);
    return r < 0 ? error_from_errno(errno) : static_cast<long>(r);
}

int dos_close(int handle) {
    if (handle < 0) return dos_invalid_handle;
    return ::close(handle) == 0 ? 0 : dos_invalid_handle;
}

int dos_delete(const char* dos_path) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return dos_path_not_found;
    return ::unlink(host) == 0 ? 0 : error_from_errno(errno);
}

int dos_file_exists(const char* dos_path) {
    char host[PATH_MAX];
    struct stat st;
    return host_path_into(dos_path, host, sizeof host) && ::stat(host, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

bool dos_file_is_link(const char* dos_path) {
    char host[PATH_MAX];
    struct stat st;
    return host_path_into(dos_path, host, sizeof host) && ::lstat(host, &st) == 0 && S_ISLNK(st.st_mode);
}

int dos_find_first(const char* dos_path) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return dos_path_not_found;
    struct stat st;
    if (::stat(host, &st) == 0) return S_ISDIR(st.st_mode) ? dos_file_not_found : 0;
    // Not there: the answer depends on whether its folder is.
    char* slash = std::strrchr(host, '/');
    if (slash == nullptr) return dos_file_not_found;
    if (slash == host) return dos_file_not_found;  // the root folder is always there
    *slash = '\0';
    return ::stat(host, &st) == 0 && S_ISDIR(st.st_mode) ? dos_file_not_found : dos_path_not_found;
}

int dos_current_drive() { return current_drive_letter() - 'A' + 1; }

int today_setting(int* year, int* month, int* day, std::string* why) {
    const std::string today = host_setting("QOR_TODAY");
    if (today.empty()) return 1;
    int m = 0, d = 0, y = 0, used = 0;
    char text[160];
    if (std::sscanf(today.c_str(), "%2d/%2d/%4d%n", &m, &d, &y, &used) != 3 || used != static_cast<int>(today.size()) ||
        today.size() != 10) {
        std::snprintf(text, sizeof text, "QOR_TODAY=%.40s is refused: the form is MM/DD/YYYY.",
                      today.c_str());
        *why = text;
        return -1;
    }
    static constexpr int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m < 1 || m > 12 || d < 1 || d > month_days[m - 1] || (m == 2 && d == 29 && !leap)) {
        std::snprintf(text, sizeof text, "QOR_TODAY=%s is refused: there is no such date.", today.c_str());
        *why = text;
        return -1;
    }
    // The calendar's two-digit years reach from 1970 to 2069, and its day numbers end on
    // 09/16/2069.
    if (y < 1970 || y > 2069 || (y == 2069 && (m > 9 || (m == 9 && d > 16)))) {
        std::snprintf(text, sizeof text, "QOR_TODAY=%s is refused: dates run from 01/01/1970 to 09/16/2069.",
                      today.c_str());
        *why = text;
        return -1;
    }
    *year = y;
    *month = m;
    *day = d;
    return 0;
}

void dos_get_date(int* year, int* month, int* day) {
    std::string why;
    const int setting = today_setting(year, month, day, &why);
    if (setting == 0) return;
    if (setting < 0) {
        // Programs check their settings at start; a tool that did not is ended here.
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(2);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
}

void host_fail_nth_write(int n) { host_core().files.writes_until_failure = n < 0 ? 0 : n; }
void host_kill_at_nth_write(int n, bool torn) {
    host_core().files.writes_until_kill = n < 0 ? 0 : n;
    host_core().files.kill_tears = torn;
}

int dos_commit(int handle) {
    if (handle < 0) return dos_invalid_handle;
    return ::fsync(handle) == 0 ? 0 : error_from_errno(errno);
}

namespace {

// The system's files are made of 512-byte blocks: a whole file is written a block at a
// time (so the test hooks can stop it between any two).
constexpr long replace_piece_bytes = 512;

// The folder a host path lies in.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The replacement of a file while it is made: its open file, and its name once it has
// one (empty while it is unnamed).
struct NewFile {
    int fd = -1;
    std::string name;
};

void discard(NewFile* file) {
    const int err = errno;
    if (file->fd >= 0) ::close(file->fd);
    if (!file->name.empty()) ::unlink(file->name.c_str());
    *file = NewFile{};
    errno = err;
}

// The six letters that make a hidden name unique: the process, the clock and a count
// stirred together (a name already taken is tried again with the next count).
void fill_unique(std::string* name, unsigned attempt) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^
                 (static_cast<uint64_t>(now.tv_sec) << 12) ^ (attempt * 0x9E3779B97F4A7C15ull);
    for (size_t k = name->size() - 6; k < name->size(); ++k) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 29;
        (*name)[k] = letters[x % (sizeof letters - 1)];
    }
}

// Makes the new file, writes the bytes, gives it its permissions and puts it on the disk:
// unnamed when asked and the file system allows (false with errno EOPNOTSUPP when it does
// not), else under a hidden name beside target.
bool write_new_file(const std::string& target, const void* bytes, long count, mode_t perms, bool unnamed,
                    NewFile* file) {
    if (unnamed) {
        file->fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, perms);
        if (file->fd < 0) {
            // Old kernels answer EISDIR, file systems without unnamed files EOPNOTSUPP.
            if (errno == EISDIR || errno == EINVAL) errno = EOPNOTSUPP;
            return false;
        }
    } else {
        file->name = hidden_name_beside(target);
        for (unsigned attempt = 0;; ++attempt) {
            fill_unique(&file->name, attempt);
            file->fd = ::open(file->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (file->fd >= 0) break;
            if (errno != EEXIST || attempt == 99) {
                file->name.clear();
                return false;
            }
        }
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (long done = 0; done < count;) {
        const long piece = std::min(replace_piece_bytes, count - done);
        const long written = dos_write(file->fd, p + done, piece);
        if (written != piece) {
            if (written >= 0) errno = ENOSPC;
            return false;
        }
        done += piece;
    }
    return ::fchmod(file->fd, perms) == 0 && ::fsync(file->fd) == 0;
}

// The name /proc gives an open file, from which it can be linked into a folder.
std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links the unnamed file under name: 0, or the errno of the failure.
int link_unnamed(int fd, const std::string& name) {
    if (::linkat(AT_FDCWD, proc_name(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int err = errno;
    if (err == EEXIST) return err;
    // Without /proc, a privileged process can still link the open file itself.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return err;
}

// Where a new name could not be given to an unnamed file (no /proc): made again, named.
constexpr int name_unavailable = 1;

// Gives the new file target's name: over the old file when there is one, else only
// where nothing stands under it.  0, name_unavailable, dos_name_taken, or -1 with errno.
int put_in_place(const std::string& target, bool exists, NewFile* file) {
    if (file->name.empty()) {
        if (!exists) {
            const int err = link_unnamed(file->fd, target);
            if (err == 0) return 0;
            if (err == EEXIST) return dos_name_taken;
            return name_unavailable;
        }
        std::string name = hidden_name_beside(target);
        for (unsigned attempt = 0;; ++attempt) {
            fill_unique(&name, attempt);
            const int err = link_unnamed(file->fd, name);
            if (err == 0) break;
            if (err != EEXIST) return name_unavailable;
            if (attempt == 99) {
                errno = err;
                return -1;
            }
        }
        file->name = name;
    }
    if (exists) {
        if (::rename(file->name.c_str(), target.c_str()) != 0) return -1;
        file->name.clear();
        return 0;
    }
    // A second name, then the hidden one goes: the new file never takes the place of
    // something that appeared meanwhile.
    if (::link(file->name.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST) return dos_name_taken;
        if (::renameat2(AT_FDCWD, file->name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
            return errno == EEXIST ? dos_name_taken : -1;
        file->name.clear();
        return 0;
    }
    ::unlink(file->name.c_str());
    file->name.clear();
    return 0;
}

}  // namespace

int dos_replace_file(const char* dos_path, const void* bytes, long count, bool private_file) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return dos_path_not_found;
    // The file that is replaced: a link's target, so that the link stays a link.
    const std::string target = lock_target_of(host);
    struct stat old{};
    bool exists = false;
    if (::stat(target.c_str(), &old) == 0) {
        // A writer that found nothing there does not replace what appeared meanwhile.
        if (lock_awaits_file(target)) return dos_name_taken;
        if (!S_ISREG(old.st_mode)) return dos_access_denied;
        // The owner's write permission says whether the file may change, for root too.
        if ((old.st_mode & S_IWUSR) == 0) return dos_write_protected;
        exists = true;
    } else if (errno != ENOENT) {
        return error_from_errno(errno);
    }
    mode_t perms = 0;
    if (exists) {
        perms = old.st_mode & 07777;
        if (private_file) perms &= 0700;  // a file with passwords narrows to its owner, never widens
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        perms = (private_file ? 0600 : 0666) & ~mask;
    }
    for (const bool unnamed : {true, false}) {
        NewFile file;
        if (!write_new_file(target, bytes, count, perms, unnamed, &file)) {
            const int err = errno;
            discard(&file);
            if (unnamed && err == EOPNOTSUPP) continue;
            errno = err;
            return err == ENOSPC ? dos_access_denied : error_from_errno(err);
        }
        const bool carried = carry_lock(target, file.fd);
        const int placed = put_in_place(target, exists, &file);
        if (placed != 0) {
            const int err = errno;
            discard(&file);
            if (placed == name_unavailable && unnamed) continue;
            errno = err;
            return placed < -1 ? placed : error_from_errno(err);
        }
        // The new name is on the disk once the folder is.
        const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
        if (carried) carried_lock_landed(target, file.fd);
        else ::close(file.fd);
        return 0;
    }
    return dos_access_denied;
}

int dos_replace_start(const char* dos_path, const void* bytes, long count, bool private_file) {
    char host[PATH_MAX];
    if (!host_path_into(dos_path, host, sizeof host)) return dos_path_not_found;
    const std::string target = lock_target_of(host);
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= count)
        return dos_replace_file(dos_path, bytes, count, private_file);
    if ((st.st_mode & S_IWUSR) == 0) return dos_write_protected;
    const int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_from_errno(errno);
    int result = 0;
    if (private_file && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) result = error_from_errno(errno);
    if (result == 0) {
        const long written = dos_write_at(fd, 0, bytes, count);
        if (written != count) result = written < 0 ? static_cast<int>(written) : dos_access_denied;
    }
    if (result == 0 && ::fsync(fd) != 0) result = error_from_errno(errno);
    const int err = errno;
    ::close(fd);
    errno = err;
    return result;
}
