// Reads, writes and waits that go on where a signal interrupted them: the one place that
// answers an interrupted system call (EINTR) by calling it again.
//
//   whole transfers   read_fully, write_fully and their positioned forms move all the
//                     bytes asked for, in as many calls as the system needs; they stop
//                     early only at the end of a file (reads), at a call that moves
//                     nothing, or at an error.  The bytes moved, or -1 (errno set) when
//                     the error came before any byte did.
//   one call          read_once and wait_for_child are the single system call, repeated
//                     only while a signal interrupts it.
//   other waits       a wait this header cannot make itself (the terminal's key wait
//                     through ncurses, with its own deadline) asks interrupted() of the
//                     error it got, and waits again.
//
// Every one of them is async-signal-safe (they call nothing but the system call), so a
// signal handler may write through write_fully.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

long read_fully(int fd, void* buffer, size_t count);
long write_fully(int fd, const void* bytes, size_t count);
long read_fully_at(int fd, void* buffer, size_t count, off_t offset);
long write_fully_at(int fd, const void* bytes, size_t count, off_t offset);

// read(2) and waitpid(2), each as one call that a signal does not cut short.
ssize_t read_once(int fd, void* buffer, size_t count);
pid_t wait_for_child(pid_t pid, int* wait_status, int options);

// Whether a call that failed with this errno was cut short by a signal (and is to be
// made again).
inline bool interrupted(int error) { return error == EINTR; }
