#include "common/host/io_retry.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes a system call again for as long as a signal interrupts it.
template <typename Call>
auto again_when_interrupted(Call call) {
    decltype(call()) r;
    do {
        r = call();
    } while (r < 0 && interrupted(errno));
    return r;
}

// The loop every whole transfer shares: step(done) moves the next part, from done bytes
// into the transfer, and answers as the system call does.
template <typename Step>
long transfer(size_t count, Step step) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = again_when_interrupted([&] { return step(done); });
        if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace

long read_fully(int fd, void* buffer, size_t count) {
    auto* out = static_cast<char*>(buffer);
    return transfer(count, [&](size_t done) { return ::read(fd, out + done, count - done); });
}

long write_fully(int fd, const void* bytes, size_t count) {
    const auto* in = static_cast<const char*>(bytes);
    return transfer(count, [&](size_t done) { return ::write(fd, in + done, count - done); });
}

long read_fully_at(int fd, void* buffer, size_t count, off_t offset) {
    auto* out = static_cast<char*>(buffer);
    return transfer(count, [&](size_t done) {
        return ::pread(fd, out + done, count - done, offset + static_cast<off_t>(done));
    });
}

long write_fully_at(int fd, const void* bytes, size_t count, off_t offset) {
    const auto* in = static_cast<const char*>(bytes);
    return transfer(count, [&](size_t done) {
        return ::pwrite(fd, in + done, count - done, offset + static_cast<off_t>(done));
    });
}

ssize_t read_once(int fd, void* buffer, size_t count) {
    return again_when_interrupted([&] { return ::read(fd, buffer, count); });
}

pid_t wait_for_child(pid_t pid, int* wait_status, int options) {
    return again_when_interrupted([&] { return ::waitpid(pid, wait_status, options); });
}
