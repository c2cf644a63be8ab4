// The plot settings file "KEL.PLT" in the data directory: the user's 21 indicator
// constants, read when the market timing screen starts and written when it ends after
// a change.
//
//   OFFSET SIZE DESCRIPTION
//   0      2    phase_short         word (low byte first, read as signed 16-bit)
//   2      2    phase_long
//   4      2    va_days
//   6      2    obv_days
//   8      2    ad_short_days
//   10     2    ad_long_days
//   12     2    stoch_days
//   14     2    sksd_days
//   16     2    adx_days
//   18     2    mfi_days
//   20     2    hilo_days
//   22     2    zoom_days
//   24     2    macd_short
//   26     2    macd_long
//   28     2    macd_signal_days
//   30     2    volosc_fast_pct
//   32     2    volosc_slow_pct
//   34     2    trin_days
//   36     2    dmi_days
//   38     2    volidx_days
//   40     2    zigzag_pct
//   42     470  zero when written, ignored when read
//
// The codec is pure (decode_plot_settings and encode_plot_settings work on a block and
// nothing else); the file operations take the data directory they work in, so the
// programs pass their data_path and the tools their own folder.
//
// A missing file gives the defaults.  A file shorter than 42 bytes reads as zeros for the
// missing words.  Every word read is checked against what the constants editor accepts
// (constant_rules): a value outside its range takes its default, and a pair whose
// relation does not hold (phase_short below phase_long, say) takes both defaults, so the
// indicators never run on a period the editor could not have set.
#pragma once

#include "common/files/block_file.h"
#include "timing/engine/indicator_constants.h"

#include <string>

// The 21 constants of a block, each checked as above; replaced (when given) receives the
// number of constants that are not the block's word (0 when every word was accepted).
IndicatorConstants decode_plot_settings(const Block& block, int* replaced = nullptr);
// The 21 words at offsets 0 to 40 and zeros in the rest of the block.
void encode_plot_settings(const IndicatorConstants& k, Block& block);

// The file's DOS path: the data path, a backslash when it does not end in one, "KEL.PLT".
std::string plot_settings_path(const std::string& data_path);

// Sets all 21 constants from the file in that data directory.  Gives the number of
// constants that are not the file's word (21 when there is no file; 0 when every word
// was accepted).
int load_plot_settings(const std::string& data_path, IndicatorConstants& k);

// Writes the 21 constants as block 1 of the file, creating it when missing (as the
// user's file mask allows) and keeping what it holds beyond that block.  The file is
// replaced whole (a new file renamed over it, its permissions kept), so a save that is
// cut short leaves the file as it was; a file longer than its block, which the system
// never makes, keeps the rest unread and has its block written in place in one write.
// The save holds the file's write lock while it writes (waiting briefly for another
// screen's save).  0, or -1 when the file was not written, with why (when given) saying
// so in a few words naming the file: "KEL.PLT is read-only", "KEL.PLT cannot be
// written", "KEL.PLT is being written by the market timing screen (process 1234)".
[[nodiscard]] int save_plot_settings(const std::string& data_path, const IndicatorConstants& k,
                                     std::string* why = nullptr);
