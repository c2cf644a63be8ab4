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
constexpr int dos_write_protected = -19;
constexpr int dos_name_taken = -80;

enum DosSeekOrigin { dos_seek_start = 0, dos_seek_current = 1, dos_seek_end = 2 };

// Opens an existing regular file; a handle of 0 or more, or a negative error (a folder,
// a pipe or a device gives dos_access_denied, without waiting).  A file its owner may
// not write is read-only, as DOS's read-only attribute makes one: opening it for writing
// gives dos_access_denied, for root too.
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
// Which file a handle is open on, or a host path names: its device and inode.  A file
// put in another's place (a save renames a new file over the old) has another identity.
struct DosFileIdentity {
    uint64_t device = 0, inode = 0;
    friend bool operator==(const DosFileIdentity&, const DosFileIdentity&) = default;
};
// The identity and size of the file a handle is open on; false when they cannot be known.
bool dos_handle_identity(int handle, DosFileIdentity* identity, long* size_bytes);
// The identity of what a host path (as host_path_into gives it) names now, in one look;
// false when nothing is there.
bool host_path_identity(const char* host_path, DosFileIdentity* identity);
int dos_close(int handle);
// Puts what was written through a handle on the disk before it answers (the DOS commit
// service): 0, or a negative error.
int dos_commit(int handle);
// Replaces a whole file safely: the bytes go into a new file beside it (unnamed until it
// is whole, where the file system allows), which is put on the disk and then takes the
// old one's name, so that an interruption at any point leaves either the old file or
// the new one, never a mixture, and nothing else.  The new file keeps the old one's
// permissions (narrowed to its owner when private); a missing file is made only where
// nothing stands under its name, for its owner only when private, else as the user's
// file mask allows.  A link is followed and its target replaced.  A file its owner may
// not write (by its mode, so for root too) is not replaced.  A write lock this process
// holds on the file (file_locks.h) passes to the new file.
// 0, or a negative error, the old file then as it was: dos_write_protected for a file
// its owner may not write, dos_name_taken for a missing file that something (another
// program's new file, a link that leads nowhere) took the place of meanwhile.  errno
// keeps the system's reason of any other failure.
[[nodiscard]] int dos_replace_file(const char* dos_path, const void* bytes, long count, bool private_file = false);
// Replaces the first count bytes of a file and keeps what lies beyond them without
// reading it: a file of at most count bytes (or none) is replaced whole as
// dos_replace_file does; a longer one, which the system never makes, has its first
// bytes written in place in one write and put on the disk.  Permissions, links, a file
// its owner may not write and the results are as for dos_replace_file.
[[nodiscard]] int dos_replace_start(const char* dos_path, const void* bytes, long count, bool private_file = false);
int dos_delete(const char* dos_path);
// 1 when a file matching the name exists (no wildcards are needed by the system).
int dos_file_exists(const char* dos_path);
// True when a symbolic link stands under the name (whether or not it leads anywhere).
bool dos_file_is_link(const char* dos_path);
// The find-first answer for one file name: 0 when the file is there,
// dos_file_not_found when its folder is there but the file is not, dos_path_not_found
// when the folder is not.
int dos_find_first(const char* dos_path);

// The current drive: 1 for A, 2 for B, 3 for C, ...
int dos_current_drive();
// Today's date (QOR_TODAY=MM/DD/YYYY fixes it).  A QOR_TODAY that is no date the
// system can take ends the program with its reason on standard error (status 2).
void dos_get_date(int* year, int* month, int* day);
// The date QOR_TODAY sets: 0 with the date, 1 when it is not set, -1 with the reason (one
// sentence naming the setting) when it is refused.
int today_setting(int* year, int* month, int* day, std::string* why);

// The host path a DOS path maps to (for messages and tools).
std::string host_path_of(const char* dos_path);
// The same into a caller's buffer, without allocating; false when it does not fit.
bool host_path_into(const char* dos_path, char* out, size_t size);

// Test hook: the nth write from now on (1 = the next) fails; 0 turns the hook off.
void host_fail_nth_write(int n);
// Test hook: the process is killed at the nth write from now on.  Torn: after half of
// its bytes reached the file, as a power cut in the middle of a write leaves it;
// otherwise once the write is done, as a kill leaves it (the system finishes a write
// it has begun).
void host_kill_at_nth_write(int n, bool torn = true);
