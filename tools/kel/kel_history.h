// A whole market history file held in memory, for the tools that write many days at
// once.  The file is read completely, changed in memory, and put back in one piece: the
// new contents go to a temporary file beside it, which then takes the file's place, so
// a failed write leaves the old file as it was.
#pragma once

#include "common/files/history_file.h"
#include "common/host/file_locks.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

struct HistoryImageFile {
    std::string folder;      // host folder of the data
    std::string host_path;   // the history file in it (its name as found, or "KEL.HST")
    bool exists = false;
    int16_t first_date = 0;
    int16_t last_date = 0;
    int16_t block_count = 0;
    std::vector<Block> blocks;
};

// Reads folder's "KEL.HST" (the name matched without regard to case).  A missing file
// gives exists = false and no blocks.  Refused, with error saying why: a file too short
// for its header, one that is not a regular file (a pipe, a device, a link to one), and
// one whose header check_history_header refuses.
bool read_history_image(const std::string& folder, HistoryImageFile* image, std::string* error);

// The same for a command that will write the history (import, demo, new): the history's
// write lock is taken first, as writer, and held until write_history_image has written
// it (or the command ends).  A brief writer holding it (another kel command) is waited
// for, with a line on standard error naming it; a refused lock, and a history its owner
// may not write, give false with error saying so, and nothing is to be written.
bool read_history_image_for_update(const std::string& folder, FileWriter writer, HistoryImageFile* image,
                                   std::string* error);

// A history header the system can read: both dates within 1970 to 2069 in a form the
// header holds faithfully, the first not after the last, and a file of size bytes as long
// as its block count says.  false with error naming the file and the reason.
bool check_history_header(const std::string& name, int16_t first_date, int16_t last_date, int16_t block_count,
                          long size, std::string* error);

// Makes the data folder (and the folders above it) when it is missing; false with error
// saying why when it cannot be made.
bool make_data_folder(const std::string& folder, std::string* error);

// Starts an empty history whose header slot is first_date's.
void start_history_image(HistoryImageFile* image, int16_t first_date);

// True when a day number survives the header's signed-word form (every day except
// -255 to -1 and negative multiples of 256, that is days in 1979 and earlier).
bool header_date_fits(int16_t day);

// Puts each record into its day's slot (days after first_date), adding zero blocks as
// needed, and raises last_date and block_count to cover them.
void put_history_days(HistoryImageFile* image, const std::vector<std::pair<int16_t, DayRecord>>& days);

// The 46 bytes of day's slot (a day after first_date), zero blocks added up to it.
std::span<uint8_t> history_image_slot(HistoryImageFile* image, int16_t day);
// The header words from the image's fields, block_count raised to the blocks it holds.
void put_history_header(HistoryImageFile* image);
// Moves the first date back to new_first (a weekday before it): every day keeps its slot
// bytes, now further into the file, and the header its bytes but the first date and the
// block count.  The six unused bytes at the end of each block do not move with it.
void rebase_history_image(HistoryImageFile* image, int16_t new_first);

// Writes the image in place of the file, whole (dos_replace_file: nothing of an
// interrupted write is left behind); on failure error says why and the file on disk is
// unchanged.  A new file gets ordinary permissions and is made only where nothing stands
// under its name; a replaced one keeps its own, and one its owner may not write is
// refused; a link is followed, and its target replaced.  The write lock of
// read_history_image_for_update is given back once the file is written.
bool write_history_image(const HistoryImageFile& image, std::string* error);
