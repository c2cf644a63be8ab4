// DOS file services on the host, and today's date.
//
// A DOS path maps to a host path:
//   - "X:\DIR\FILE.EXT" starts at the host directory of drive X (QOR_DRIVE_X), or at the
//     working directory when that drive has no setting;
//   - "\DIR\FILE.EXT" starts at the directory of the current drive (QOR_CURRENT_DRIVE,
//     default C);
//   - "DIR\FILE.EXT" and "X:FILE.EXT" start at the working directory (the current
//     directory) and at drive X's directory;
//   - a path that starts with "/" is a host path as it stands (tools and tests);
//   - backslashes become slashes, and each name is matched case-insensitively against
//     what exists (DOS names are upper case; host files may not be).  A name that does
//     not exist keeps the spelling it was given.
// Files are opened in binary; no byte is translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum DosOpenMode { dos_read_only = 0, dos_write_only = 1, dos_read_write = 2 };

// Error results, as DOS numbers them (negated).
constexpr int dos_file_not_found = -2;
constexpr int dos_path_not_found = -3;
constexpr int dos_too_many_open_files = -4;
constexpr int dos_access_denied = -5;
constexpr int dos_invalid_handle = -6;

enum DosSeekOrigin { dos_seek_start = 0, dos_seek_current = 1, dos_seek_end = 2 };

// Opens an existing file; a handle of 0 or more, or a negative error.
[[nodiscard]] int dos_open(const char* dos_path, DosOpenMode mode);
// Creates or truncates a file for reading and writing.  A private file (one that holds
// passwords) is readable by its owner only.
[[nodiscard]] int dos_create(const char* dos_path, bool private_file = false);
// Bytes transferred, or a negative error.
long dos_read(int handle, void* buffer, long count);
long dos_write(int handle, const void* buffer, long count);
// The new position, or a negative error.
long dos_seek(int handle, long offset, DosSeekOrigin origin);
// Transfers at a byte offset without moving the file position (one system call where
// a seek and a transfer would take two); bytes moved, or a negative error.
long dos_read_at(int handle, long offset, void* buffer, long count);
long dos_write_at(int handle, long offset, const void* buffer, long count);
// The file's size in bytes, or a negative error.
long dos_file_size(int handle);
int dos_close(int handle);
int dos_delete(const char* dos_path);
// 1 when a file matching the name exists (no wildcards are needed by the system).
int dos_file_exists(const char* dos_path);
// The find-first answer for one file name: 0 when the file is there,
// dos_file_not_found when its folder is there but the file is not, dos_path_not_found
// when the folder is not.
int dos_find_first(const char* dos_path);
// Takes every permission of group and others off an open file, so a file that holds
// passwords is its owner's alone; never adds one.  0, or a negative error.
int dos_make_private(int handle);

// The current drive: 1 for A, 2 for B, 3 for C, ...
int dos_current_drive();
// Today's date (QOR_TODAY=MM/DD/YYYY fixes it).
void dos_get_date(int* year, int* month, int* day);

// The host path a DOS path maps to (for messages and tools).
std::string host_path_of(const char* dos_path);
// The same into a caller's buffer, without allocating; false when it does not fit.
bool host_path_into(const char* dos_path, char* out, size_t size);

// Test hook: the nth write from now on (1 = the next) fails; 0 turns the hook off.
void host_fail_nth_write(int n);
