// The message file compiler: plain-text message sources to the binary message files
// the help viewer reads.
//
// Source (UTF-8; every character must exist in code page 437):
//
//   # a comment (outside messages)
//   @message 1
//   @rows 5 17                top and bottom row of the window (0 to 24)
//   @columns 8 71             left and right column (0 to 79)
//   @frame 2                  box style 0 to 5
//   @title Holiday Table Out of Date       at most 38 characters
//   The first line of text, written as it stands (at most 84 characters, and no wider
//   than the window's text area).
//   @@ at the start of a text line stands for a single @.
//   @end
//
// Each message is one text chain of its own, packed into whole blocks after the index
// blocks; records are split across block boundaries wherever they fall.
//
// A source is at most 16 MB: the system's own are a few dozen KB, and the messages a
// file can index (every line at most 84 characters) come nowhere near it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t message_source_limit_bytes = size_t{16} << 20;

struct MessageSource {
    int number = 0;
    int top = -1, bottom = -1, left = -1, right = -1;
    int style = 1;
    std::string title;               // code page 437
    std::vector<std::string> lines;  // code page 437, the displayed text
    int source_line = 0;             // where "@message" stands
};

struct CompileError {
    int line = 0;
    std::string reason;
};

// Parses a source; false with the first fault's line and reason.
bool parse_message_source(const std::string& text, std::vector<MessageSource>* messages, CompileError* error);
// The message file's bytes (a whole number of 512-byte blocks).
std::vector<uint8_t> build_message_file(const std::vector<MessageSource>& messages);
