#include "common/host/dos_files.h"

#include "common/host/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int writes_until_failure = 0;

char current_drive_letter() {
    const std::string setting = host_setting("QOR_CURRENT_DRIVE");
    if (!setting.empty() && std::isalpha(static_cast<unsigned char>(setting[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(setting[0])));
    return 'C';
}

std::string drive_root(char letter) {
    char name[] = "QOR_DRIVE_X";
    name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::string root = host_setting(name);
    if (root.empty()) root = ".";
    return root;
}

// The entry of dir whose name equals want ignoring case; the exact name is preferred.
std::string match_name(const std::string& dir, const std::string& want) {
    struct stat st;
    const std::string exact = dir + "/" + want;
    if (::stat(exact.c_str(), &st) == 0) return want;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return want;
    std::string found = want;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, want.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

int error_from_errno(int err) {
    switch (err) {
        case ENOENT: return dos_file_not_found;
        case ENOTDIR: return dos_path_not_found;
        case EMFILE: case ENFILE: return dos_too_many_open_files;
        default: return dos_access_denied;
    }
}

}  // namespace

std::string host_path_of(const char* dos_path) {
    std::string path = dos_path != nullptr ? dos_path : "";
    std::string base;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        base = drive_root(path[0]);
        pos = 2;
    } else if (!path.empty() && path[0] == '/') {
        base = "";  // a host path (the tools and tests name files this way)
    } else if (!path.empty() && path[0] == '\\') {
        base = drive_root(current_drive_letter());
    } else {
        base = ".";
    }
    // Split the rest on either slash and match each part as DOS would.
    std::string result = base;
    std::string part;
    const auto flush = [&]() {
        if (part.empty() || part == ".") {
            part.clear();
            return;
        }
        result += "/" + match_name(result, part);
        part.clear();
    };
    for (; pos < path.size(); ++pos) {
        const char c = path[pos];
        if (c == '\\' || c == '/') flush();
        else part += c;
    }
    flush();
    return result;
}

int dos_open(const char* dos_path, DosOpenMode mode) {
    const std::string host = host_path_of(dos_path);
    int flags = O_RDONLY;
    if (mode == dos_write_only) flags = O_WRONLY;
    if (mode == dos_read_write) flags = O_RDWR;
    struct stat st;
    if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dos_access_denied;
    const int fd = ::open(host.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return error_from_errno(errno);
    return fd;
}

int dos_create(const char* dos_path, bool private_file) {
    const std::string host = host_path_of(dos_path);
    const mode_t perms = private_file ? 0600 : 0666;
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, perms);
    if (fd < 0) return error_from_errno(errno);
    return fd;
}

long dos_read(int handle, void* buffer, long count) {
    if (handle < 0) return dos_invalid_handle;
    long done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(handle, out + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : error_from_errno(errno);
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

long dos_write(int handle, const void* buffer, long count) {
    if (handle < 0) return dos_invalid_handle;
    if (writes_until_failure > 0 && --writes_until_failure == 0) return dos_access_denied;
    long done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(handle, in + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : error_from_errno(errno);
        }
        done += n;
    }
    return done;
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
    const std::string host = host_path_of(dos_path);
    return ::unlink(host.c_str()) == 0 ? 0 : error_from_errno(errno);
}

int dos_file_exists(const char* dos_path) {
    struct stat st;
    const std::string host = host_path_of(dos_path);
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int dos_current_drive() { return current_drive_letter() - 'A' + 1; }

void dos_get_date(int* year, int* month, int* day) {
    const std::string today = host_setting("QOR_TODAY");
    int m = 0, d = 0, y = 0;
    if (!today.empty() && std::sscanf(today.c_str(), "%d/%d/%d", &m, &d, &y) == 3 && m >= 1 &&
        m <= 12 && d >= 1 && d <= 31 && y >= 1980 && y <= 2099) {
        *year = y;
        *month = m;
        *day = d;
        return;
    }
    static bool warned = false;
    if (!today.empty() && !warned) {
        warned = true;
        std::fprintf(stderr, "QOR_TODAY=%s is not a date of the form MM/DD/YYYY; using the host's date.\n",
                     today.c_str());
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
}

void host_fail_nth_write(int n) { writes_until_failure = n < 0 ? 0 : n; }
