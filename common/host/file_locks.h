// Write locks on the system's files, and what an interrupted writer leaves behind.
//
// Every program that writes KEL.HST, SYSPARMS.IDX or KEL.PLT holds that file's write lock
// from before it reads what it will write until it has written it: data maintenance and
// the set-up screens for their whole session, the kel commands for their run, the market
// timing screen for the save of its constants.  A second writer does not wait silently:
// it is told who holds the file and stops without writing, or, when the holder is a
// brief one (a tool's run, a save), first waits for it up to lock_wait_ms.  Readers take
// no lock: the files are replaced whole (dos_replace_file) or written a block at a time,
// so a reader never sees a file half written.
//
// The lock is an advisory record lock of the open file, of the kind that belongs to the
// open file itself (so no other open and close of the same file by this process drops
// it, and the end of the process, a kill included, always does), on a range far past any
// data:
//
//   [lock_base + code, lock_base + lock_span)      code = process id * 16 + writer
//
// Any two such ranges overlap, so two writers exclude each other, and the start of the
// range that is in the way says who holds the file.  The lock is taken on the file the
// name leads to (a link is followed).  A file replaced whole takes its writer's lock
// along: the new file is locked before it takes the old one's name, so the name is never
// without its lock while the writer runs; a writer that waited on the old file finds the
// new one under the name and waits on that.
//
// A file that is not there yet has no lock to take.  dos_replace_file then makes it only
// where nothing stands under its name (a link that leads nowhere included), and a writer
// that finds it made meanwhile by another program is refused (dos_name_taken).
//
// Leftovers.  A replacement is written into an unnamed file that gets a name only once
// it is whole, or, where the file system has no unnamed files, into a hidden
// ".NAME.XXXXXX" beside the file.  A writer that takes a file's lock removes what an
// interrupted save left beside it: hidden files of that pattern (and "NAME.new", the
// name earlier versions used) that are older than an hour and that no writer holds.
#pragma once

#include <cstdint>
#include <string>

// Who writes.  The numbers are part of the lock's range: never renumber them.
enum class FileWriter : uint8_t {
    data_maintenance = 1,
    kel_import = 2,
    kel_demo = 3,
    kel_new = 4,
    parameter_screen = 5,
    holiday_screen = 6,
    colour_screen = 7,
    initialisation = 8,
    timing_screen = 9,
    demo_install = 10,
    kel_holidays = 11,
    menu = 12,
};

// The writer as the messages name it: "data maintenance", "kel import", "set-up's
// holiday screen", ...
const char* file_writer_name(FileWriter writer);
// A writer that holds its lock for a moment (a tool's run, one save) rather than for a
// session at a screen: another writer waits for it.
bool file_writer_is_brief(FileWriter writer);

// The program that holds a lock.
struct LockHolder {
    FileWriter writer = FileWriter::data_maintenance;
    long pid = 0;
};

// Results of host_lock_file.
constexpr int lock_taken = 0;      // this process holds the file's lock
constexpr int lock_no_file = 1;    // nothing is there yet: the file is made by dos_replace_file
constexpr int lock_held = -1;      // another program holds it: holder says who
constexpr int lock_read_only = -2; // the file's owner may not write it (by its mode, so for root too)
constexpr int lock_unusable = -3;  // no regular file that can be opened (a folder, a link loop...)

// How long a brief holder is waited for.
constexpr int lock_wait_ms = 5000;

// Told once when the lock is waited for, so that the user hears of it.
using LockWaitNotice = void (*)(const LockHolder& holder, void* context);

// Takes the write lock of the file a DOS path names, for this process as writer me.  A
// lock this process already holds on that file is taken again at once.  With lock_no_file
// the file is marked as this process's to make: the file dos_replace_file makes there is
// locked for it.  holder is set with lock_held.
[[nodiscard]] int host_lock_file(const char* dos_path, FileWriter me, LockHolder* holder,
                                 LockWaitNotice notice = nullptr, void* context = nullptr);
// Gives the lock back (nothing when this process holds none on that file).
void host_unlock_file(const char* dos_path);
// True when this process holds the file's write lock (or is to make the file).
bool host_holds_lock(const char* dos_path);
// Who holds the file's write lock, without taking it: true with holder when another
// program does.
bool host_lock_holder(const char* dos_path, LockHolder* holder);

// The refusal of a second writer, one sentence: "The market history is open for writing
// by another program (data maintenance, process 1234); try again when it has ended."
// The file is named by what it holds (the market history, the system parameters, the
// indicator constants), any other by its name.
std::string lock_refusal(const char* dos_path, const LockHolder& holder);
// The notice while a brief holder is waited for: "Waiting for kel import (process 1234)
// to finish writing the market history."
std::string lock_waiting(const char* dos_path, const LockHolder& holder);

// -- For the file services (dos_files.cpp) ------------------------------------------

// The file a host path leads to, the way locks and replacements name it: a link's
// target, or, for a file that is not there, its resolved folder and its name.
std::string lock_target_of(const char* host_path);
// True when this process took target's lock while nothing was there: what it writes is
// made only where nothing stands, whatever appeared meanwhile.
bool lock_awaits_file(const std::string& target);
// Locks new_fd (the file about to take the name target) for the writer that holds or
// makes target in this process: true when this process is that writer.
bool carry_lock(const std::string& target, int new_fd);
// After the new file took the name: it keeps the lock, and the old file's lock goes.
void carried_lock_landed(const std::string& target, int new_fd);
// The hidden name of a new file beside target, with six letters to be made unique
// ("/dir/.KEL.HST.XXXXXX").
std::string hidden_name_beside(const std::string& target);
