// Files that are read whole (a key script, a message source, a printer stream), up to a
// limit that fits their format: a larger file, or a device that never ends (/dev/zero),
// is refused after limit + 1 bytes instead of filling the memory.
#pragma once

#include <cstddef>
#include <string>

enum class WholeFile { read, cannot_read, too_large };

// The file's bytes into *bytes; a folder cannot be read.
WholeFile read_whole_file(const std::string& path, size_t limit_bytes, std::string* bytes);
// What an open descriptor gives until its end (standard input, a pipe).
WholeFile read_whole_descriptor(int fd, size_t limit_bytes, std::string* bytes);

// A limit as the messages name it: "1 MB" for 1 << 20 bytes (MB: 1,048,576 bytes).
std::string megabytes_text(size_t limit_bytes);
