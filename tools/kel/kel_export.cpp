/*
 * Turns the history image into CSV text, one line for each slot that holds data. The whole image
 * is read and its header checked before the first line goes out, so a refused history yields no
 * partial CSV. Header line and rows both walk day_fields, which keeps names and values in the same
 * column order.
 */
#include "tools/kel/kel_export.h"

#include "common/files/history_file.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"

#include <algorithm>

std::string record_csv_header() {
    std::string header = "date";
    for (const DayField& f : day_fields) header += std::string(",") + f.name;
    return header;
}

int run_export(const ExportOptions& options, std::FILE* out, std::string* error) {
    HistoryImageFile image;
    if (!read_history_image(options.data_folder, &image, error)) return 1;
    if (!image.exists) {
        *error = "there is no KEL.HST in " + image.folder;
        return 1;
    }
    std::fprintf(out, "%s\n", record_csv_header().c_str());
    const int32_t slots = static_cast<int32_t>(image.blocks.size()) * days_per_block;
    // Slot 0 is the file's header, so days begin at slot 1.
    for (int32_t slot = 1; slot < slots; ++slot) {
        const int16_t day = history_day_of_slot(image.first_date, slot);
        // The day is turned back into a slot; a different answer means the day number no longer
        // stands for this slot.
        if (history_slot_of(image.first_date, day) != slot) break;  // past the last day a file can address
        if (day < options.from || day > options.to) continue;
        const Block& block = image.blocks[static_cast<size_t>(slot / days_per_block)];
        const auto at = static_cast<size_t>((slot % days_per_block) * day_record_bytes);
        if (std::all_of(block.begin() + static_cast<long>(at), block.begin() + static_cast<long>(at + day_record_bytes),
                        [](uint8_t b) { return b == 0; }))
            continue;  // no data entered for this day
        std::string line = iso_date(day);
        char text[32];
        for (const DayField& f : day_fields) {
            const int offset = static_cast<int>(at) + f.offset;
            if (f.kind == DayFieldKind::count) {
                std::snprintf(text, sizeof text, ",%d", get_word(block, offset));
            } else if (f.kind == DayFieldKind::volume) {
                std::snprintf(text, sizeof text, ",%d", get_count24(block, offset));
            } else {
                // Prices as the file keeps them: whole hundredths.
                const int32_t hundredths = get_count24(block, offset);
                // Integer arithmetic keeps the cents exact, and %02d keeps their leading zero:
                // 1234507 gives 12345.07.
                std::snprintf(text, sizeof text, ",%d.%02d", hundredths / 100, hundredths % 100);
            }
            line += text;
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
    // Results of the single fprintf calls are not looked at; the flush pushes out what is still
    // buffered, and ferror remembers an earlier failure.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        *error = "the days could not be written to standard output";
        return 1;
    }
    return 0;
}
