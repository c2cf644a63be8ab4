// Message files (".MSG"): numbered help and error texts, each with its own window.
//
// Index blocks, block 1 the first; message n is entry n - 63b of the index block reached
// after b = (n - 1) / 63 links from block 1:
//
//   OFFSET SIZE DESCRIPTION
//   0      504  63 entries of 8 bytes, entry k (1 to 63) at (k - 1) * 8
//   504    6    not read (in block 1, 506 and 508 are a chain writer's bookkeeping:
//                 highest block in use, first free block)
//   510    2    block number of the next index block, 0 = none
//
// Index entry:
//
//   OFFSET SIZE DESCRIPTION
//   0      2    first block of the message's text chain; 0 = no such message
//   2      1    number of displayed lines (for paging)
//   3      1    top row of the window
//   4      1    bottom row
//   5      1    left column
//   6      1    right column
//   7      1    frame style (box styles 0 to 5)
//
// The chain (see block_file.h) holds the message's lines; the first is the header line,
// whose characters 17 to 54 are the window title.  The displayed text starts with the
// second line.
#pragma once

#include <string>
#include <vector>

struct MessageGeometry {
    int line_count = 0;
    int top = 0, bottom = 0, left = 0, right = 0;
    int style = 0;
    std::string title;
};

// One line of a loaded message: mark '<' first of several, '=' middle, '>' last or only.
struct MessageLine {
    char mark = '>';
    std::string text;
};

// The lines of a message, the header line first.  They form a ring: after the last line
// comes the header again (a message of one line therefore shows its header).
using MessageLines = std::vector<MessageLine>;

constexpr int messages_per_index_block = 63;

// 0 when message n was found and loaded, 1 otherwise (geometry all zero, title empty);
// an entry whose window does not fit the 25 x 80 screen is not found.
int read_message(int handle, int n, MessageGeometry* geometry, MessageLines* lines);
