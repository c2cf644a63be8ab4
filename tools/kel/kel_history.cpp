/*
 * Holds a market history in memory between one complete read and one complete write. An update
 * starts in read_history_image_for_update, which locks and then reads, and ends in
 * write_history_image, which writes and unlocks. Between them the day records are placed by slot,
 * counted from first_date, so start_history_image has to come before put_history_days, while
 * rebase_history_image shifts records already there. The header lives twice, as fields of the
 * image and as bytes in the first block; put_history_header carries the fields over to the bytes.
 */
#include "tools/kel/kel_history.h"

#include "common/files/calendar.h"
#include "common/host/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string describe(int err) { return std::strerror(err); }

}  // namespace

// Tries the conversion on a scratch block instead of testing ranges, so the answer follows
// put_word and get_signed_word themselves.
bool header_date_fits(int16_t day) {
    Block b{};
    put_word(b, 0, day);
    return get_signed_word(b, 0) == day;
}

// Whatever the image held before is dropped. On false it may be partly filled, so callers go by
// the result and not by exists.
bool read_history_image(const std::string& folder, HistoryImageFile* image, std::string* error) {
    *image = HistoryImageFile{};
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        *error = folder + " is not a folder";
        return false;
    }
    image->folder = std::filesystem::absolute(folder, ec).string();
    image->host_path = host_path_of((image->folder + "/KEL.HST").c_str());
    // A pipe or a device in the history's place would keep a reader waiting, and is no
    // history: only a regular file (or a link to one) is read.
    struct stat st{};
    if (::stat(image->host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = image->host_path + " is not a market history file (it is not a regular file)";
        return false;
    }
    const int handle = dos_open(image->host_path.c_str(), dos_read_only);
    // A missing file is a success: folder and host_path are already set, so a new history can be
    // started in this image and written to that path.
    if (handle == dos_file_not_found) return true;
    if (handle < 0) {
        *error = image->host_path + " cannot be opened";
        return false;
    }
    // Blocks are numbered from 1 here but kept from index 0. Each buffer starts zeroed, so a short
    // last block is kept with zeros after its bytes.
    for (int n = 1;; ++n) {
        Block block{};
        const long got = read_block(handle, n, block);
        if (got <= 0) break;
        image->blocks.push_back(block);
        if (got < block_bytes) break;
    }
    (void)dos_close(handle);
    // This has to come before blocks[0] is touched, since an empty file has added no block.
    const size_t size = std::filesystem::file_size(image->host_path, ec);
    if (ec || size < static_cast<size_t>(day_record_bytes)) {
        *error = image->host_path + " is not a market history file (it is too short to hold a header)";
        return false;
    }
    image->exists = true;
    image->first_date = get_signed_word(image->blocks[0], history_first_date_offset);
    image->last_date = get_signed_word(image->blocks[0], history_last_date_offset);
    image->block_count = get_word(image->blocks[0], history_block_count_offset);
    return check_history_header(image->host_path, image->first_date, image->last_date, image->block_count,
                                static_cast<long>(size), error);
}

namespace {

// The line a kel command writes while it waits for another one to finish the history.
void tell_waiting(const LockHolder& holder, void* context) {
    // The context is the address of the writer parameter in read_history_image_for_update, which
    // outlives the host_lock_file call.
    const auto* writer = static_cast<const FileWriter*>(context);
    std::fprintf(stderr, "%s: %s\n", file_writer_name(*writer), lock_waiting("KEL.HST", holder).c_str());
}

}  // namespace

// The lock comes before the read, so that another command taking the same lock cannot change the
// file between this read and the later write. When folder is no directory, no lock is taken and
// read_history_image supplies the error.
bool read_history_image_for_update(const std::string& folder, FileWriter writer, HistoryImageFile* image,
                                   std::string* error) {
    *image = HistoryImageFile{};
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        image->host_path = host_path_of((std::filesystem::absolute(folder, ec).string() + "/KEL.HST").c_str());
        LockHolder holder;
        const int locked = host_lock_file(image->host_path.c_str(), writer, &holder, tell_waiting, &writer);
        if (locked == lock_held) {
            *error = lock_refusal("KEL.HST", holder);
            return false;
        }
        if (locked == lock_read_only) {
            *error = image->host_path + " is read-only (its owner may not write it): nothing was written";
            return false;
        }
    }
    // A copy is needed because read_history_image resets the image, host_path included, and the
    // unlock after a failed read must name the path that was locked.
    const std::string path = image->host_path;
    if (read_history_image(folder, image, error)) return true;
    host_unlock_file(path.c_str());
    return false;
}

// The tests run in order and the first that fails gives the reason. The size is compared only when
// the block count is positive, and a file longer than its count passes.
bool check_history_header(const std::string& name, int16_t first_date, int16_t last_date, int16_t block_count,
                          long size, std::string* error) {
    // The dates a header can hold faithfully: the calendar's two-digit years (1970 to
    // 2069), in the signed-word form that reads back as written.
    auto plausible = [](int16_t d) { return d >= first_two_digit_day && header_date_fits(d); };
    std::string why;
    if (!plausible(first_date)) {
        why = "its first date, day " + std::to_string(first_date) + ", lies outside 1970 to 2069";
    } else if (!plausible(last_date)) {
        why = "its last date, day " + std::to_string(last_date) + ", lies outside 1970 to 2069";
    } else if (first_date > last_date) {
        why = std::string("its first date, ") + day_to_text(first_date) + ", is after its last date";
        why += std::string(", ") + day_to_text(last_date);
    } else if (block_count > 0 && size < static_cast<long>(block_count) * block_bytes) {
        why = "it holds " + std::to_string(size) + " bytes, but its header counts " + std::to_string(block_count) +
              " blocks (" + std::to_string(static_cast<long>(block_count) * block_bytes) + " bytes): it was cut short";
    }
    if (why.empty()) return true;
    *error = name + " is not a market history this system can read: " + why;
    return false;
}

bool make_data_folder(const std::string& folder, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // A false result can come without an error code, which is why the message below has a text of
    // its own for that case.
    if (std::filesystem::create_directories(folder, ec) && !ec) return true;
    *error = folder + " cannot be made: " + (ec ? ec.message() : std::string("it is not a folder"));
    return false;
}

// Only the contents are reset: folder and host_path stay, so the image still goes to the file it
// was read for. The new block is all zeros until put_history_header fills in its words.
void start_history_image(HistoryImageFile* image, int16_t first_date) {
    image->exists = false;
    image->first_date = image->last_date = first_date;
    image->block_count = 1;
    image->blocks.assign(1, Block{});
}

// Slot days_per_block + 2 lies in block 1, two records in. A day before first_date would land on
// slot 0, the header, so callers must rule it out. The span points into blocks and is void once a
// later call makes them grow.
std::span<uint8_t> history_image_slot(HistoryImageFile* image, int16_t day) {
    const int32_t slot = history_slot_of(image->first_date, day);
    const auto block = static_cast<size_t>(std::max<int32_t>(slot, 0) / days_per_block);
    if (image->blocks.size() <= block) image->blocks.resize(block + 1);
    const auto at = static_cast<size_t>(std::max<int32_t>(slot, 0) % days_per_block) * day_record_bytes;
    return std::span<uint8_t>(image->blocks[block]).subspan(at, day_record_bytes);
}

// The count can rise but not fall: 2 with three blocks held becomes 3. A negative count is treated
// as 0.
void put_history_header(HistoryImageFile* image) {
    if (image->blocks.empty()) image->blocks.resize(1);
    image->block_count =
        static_cast<int16_t>(std::max<size_t>(image->block_count > 0 ? static_cast<size_t>(image->block_count) : 0,
                                              image->blocks.size()));
    put_word(image->blocks[0], history_first_date_offset, image->first_date);
    put_word(image->blocks[0], history_last_date_offset, image->last_date);
    put_word(image->blocks[0], history_block_count_offset, image->block_count);
}

void put_history_days(HistoryImageFile* image, const std::vector<std::pair<int16_t, DayRecord>>& days) {
    for (const auto& [day, record] : days) {
        // first_date's own slot is the header, so a record for that day or an earlier one is
        // passed over without an error.
        if (history_slot_of(image->first_date, day) < 1) continue;
        encode_day(history_image_slot(image, day), 0, record);
        // Taking the maximum lets the days come in any order and keeps a later last date already
        // in the image.
        image->last_date = std::max(image->last_date, day);
    }
    put_history_header(image);
}

// Records are moved one by one because a slot never straddles two blocks: with a shift of 1, the
// last slot of a block becomes the first of the next. A new_first that is not earlier leaves the
// image as it is.
void rebase_history_image(HistoryImageFile* image, int16_t new_first) {
    const int32_t shift = history_slot_of(new_first, image->first_date);
    if (shift <= 0) return;
    HistoryImageFile moved = *image;
    moved.first_date = new_first;
    // Zero makes put_history_header take the count from the moved blocks alone.
    moved.block_count = 0;
    moved.blocks.assign(1, Block{});
    std::copy_n(image->blocks[0].begin(), day_record_bytes, moved.blocks[0].begin());  // the header's own bytes
    const int32_t slots = static_cast<int32_t>(image->blocks.size()) * days_per_block;
    for (int32_t n = 1; n < slots; ++n) {
        const Block& from = image->blocks[static_cast<size_t>(n / days_per_block)];
        const auto at = static_cast<long>((n % days_per_block) * day_record_bytes);
        if (std::all_of(from.begin() + at, from.begin() + at + day_record_bytes, [](uint8_t b) { return b == 0; }))
            continue;
        const int32_t to = n + shift;
        const auto block = static_cast<size_t>(to / days_per_block);
        if (moved.blocks.size() <= block) moved.blocks.resize(block + 1);
        std::copy_n(from.begin() + at, day_record_bytes,
                    moved.blocks[block].begin() + static_cast<long>((to % days_per_block) * day_record_bytes));
    }
    // The old file's blocks all move along, the empty ones at its end too.
    moved.blocks.resize(std::max(moved.blocks.size(), static_cast<size_t>((slots - 1 + shift) / days_per_block + 1)));
    *image = moved;
    put_history_header(image);
}

// The bytes are written as they stand in blocks and the date fields are not consulted, so
// put_history_header must have run after the last change.
bool write_history_image(const HistoryImageFile& image, std::string* error) {
    static_assert(sizeof(Block) == block_bytes, "the image's blocks lie one after the other");
    const int written = dos_replace_file(image.host_path.c_str(), image.blocks.data(),
                                         static_cast<long>(image.blocks.size()) * block_bytes);
    // Saved at once, since the unlock may change errno before the message is made. The lock is
    // given back after a failed write as well.
    const int err = errno;
    host_unlock_file(image.host_path.c_str());
    if (written == 0) return true;
    if (written == dos_write_protected)
        *error = image.host_path + " is read-only (its owner may not write it): nothing was written";
    else if (written == dos_name_taken)
        *error = image.host_path + " was made by another program while this one ran, or a link stands there: " +
                 "nothing was written";
    else
        *error = image.host_path + " cannot be written (" + describe(err) + "); it is unchanged";
    return false;
}
