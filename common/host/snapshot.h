// Snapshots of video memory, for tests and pictures.
//
// In QOR_SNAPSHOT_DIR a snapshot NAME writes, in a text mode,
//   NAME.txt    the active text page, one line per row, code page 437 as UTF-8
//   NAME.attr   the same rows as attributes: two upper-case hex digits per cell,
//               separated by single blanks
// and in a graphics mode
//   NAME.txt    the graphics texts on the picture (graphics_texts.h), one line
//               "X Y TEXT" each, in drawing order: X and Y the pen position the text was
//               drawn from, TEXT as UTF-8
//   NAME.png    the pixel surface at its own size as the monitor shows it (see
//               screen_image.h for the colours)
// and events.log gets one line per event: "beep FREQ TICKS", "snap NAME", "mode N"
// (N the mode the display shows: 20 for Hercules graphics).
#pragma once

#include "common/host/host.h"

#include <string>

// The snapshot directory, or "" when snapshots are off.
std::string snapshot_dir();
// The text of the active page as UTF-8 lines, and its attributes as hex lines.
std::string text_page_utf8(const VideoState& v);
std::string text_page_attributes(const VideoState& v);
// Writes the snapshot's files (an empty name takes the next free number 001, 002, ...)
// and logs "snap NAME"; gives the name used, or "" when snapshots are off.
std::string write_snapshot(const VideoState& v, const char* name);
// Appends one line to events.log.
void log_event(const std::string& line);
