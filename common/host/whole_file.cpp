/*
 * Collects a descriptor's bytes in pieces of up to 64 KB until its end or the limit. The path
 * version opens and closes the descriptor itself; the other leaves it open for its caller.
 */
#include "common/host/whole_file.h"

#include "common/host/io_retry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFile read_whole_descriptor(int fd, size_t limit_bytes, std::string* bytes) {
    bytes->clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read_once(fd, buffer, sizeof buffer);
        // Pieces read before the error stay in *bytes, so callers go by the result.
        if (n < 0) return WholeFile::cannot_read;
        if (n == 0) return WholeFile::read;
        // Tested before appending: with a limit of 10, 8 + 2 bytes pass, 8 + 3 are refused.
        if (bytes->size() + static_cast<size_t>(n) > limit_bytes) {
            bytes->clear();
            return WholeFile::too_large;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
}

WholeFile read_whole_file(const std::string& path, size_t limit_bytes, std::string* bytes) {
    bytes->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return WholeFile::cannot_read;
    struct stat st {};
    WholeFile result = WholeFile::cannot_read;
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
        // A plain file says its size: one too large is refused unread.
        if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit_bytes) result = WholeFile::too_large;
        else result = read_whole_descriptor(fd, limit_bytes, bytes);
    }
    ::close(fd);
    return result;
}

// The shift rounds down: 1.5 MB reads "1 MB".
std::string megabytes_text(size_t limit_bytes) { return std::to_string(limit_bytes >> 20) + " MB"; }
