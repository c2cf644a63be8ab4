/*
 * Turns a text source of messages into the bytes of a block-structured message file. The parser
 * reads the source line by line, converting text to code page 437 and stopping at the first error,
 * whose line and reason go into a CompileError. The builder takes the parsed messages and lays
 * down index blocks first, then one chain of linked blocks per message. It checks nothing itself,
 * so its narrowing to single bytes and words relies on the limits the parser enforces.
 */
#include "tools/msgc/message_compiler.h"

#include "common/files/block_file.h"
#include "common/host/cp437.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// The error texts spell out 38 and 255 as digits, so a changed limit needs its message changed as
// well.
constexpr int max_title = 38;
constexpr int max_lines = 255;  // the index entry's line count is one byte
// 63 entries of 8 bytes take bytes 0 to 503 of an index block, which leaves room for the words at
// 506, 508 and 510.
constexpr int entries_per_block = 63;
// The first two bytes of a chain block hold the number of the next block.
constexpr int data_per_block = block_bytes - 2;

// Returns false in every case, so that a caller can record the error and leave in one statement.
bool fail(CompileError* error, int line, const std::string& reason) {
    error->line = line;
    error->reason = reason;
    return false;
}

// UTF-8 to code page 437; false when a character has no code page 437 form.
bool to_cp437(const std::string& utf8, std::string* out, std::string* bad) {
    out->clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = next_utf8(utf8, &pos);
        const int ch = unicode_to_cp437(cp);
        // U+FFFD, Unicode's replacement character, is refused whatever the table gives for it. On
        // failure out keeps the characters converted so far.
        if (ch <= 0 || cp == 0xFFFD) {
            std::string shown;
            append_utf8(shown, cp);
            *bad = shown;
            return false;
        }
        *out += static_cast<char>(ch);
    }
    return true;
}

// Succeeds only when rest holds exactly count integers: "3 20" passes for two, while "3", "3 20 5"
// and "3 20x" fail.
bool read_ints(const std::string& rest, int count, int* values) {
    std::istringstream in(rest);
    for (int k = 0; k < count; ++k)
        if (!(in >> values[k])) return false;
    std::string extra;
    return !(in >> extra);
}

// Runs at @end, because only then is it known what the message lacks. Missing rows or columns are
// reported at the @message line, too many lines at the @end line. Testing top and left is enough,
// since each is set together with its partner.
bool check_message(const MessageSource& m, int end_line, CompileError* error) {
    const int at = m.source_line;
    if (m.top < 0 || m.left < 0) return fail(error, at, "message " + std::to_string(m.number) + " has no @rows or no @columns");
    if (m.lines.size() > static_cast<size_t>(max_lines))
        return fail(error, end_line, "message " + std::to_string(m.number) + " has more than 255 lines");
    return true;
}

}  // namespace

// On failure messages still holds those completed before the error.
bool parse_message_source(const std::string& text, std::vector<MessageSource>* messages, CompileError* error) {
    messages->clear();
    std::map<int, int> seen;  // message number -> line of its @message
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    bool inside = false;
    MessageSource current;

    while (std::getline(in, raw)) {
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A doubled @ marks text that starts with @, so "@@end" is the text line "@end", while a
        // lone "@" counts as a directive and is refused as unknown.
        const bool directive = raw.size() >= 1 && raw[0] == '@' && !(raw.size() >= 2 && raw[1] == '@');
        if (!inside) {
            // Blank lines and # comments are skipped only between messages; inside one they are
            // text. @message must start in the first column.
            const size_t first = raw.find_first_not_of(" \t");
            if (first == std::string::npos || raw[first] == '#') continue;
            if (raw.rfind("@message", 0) != 0)
                return fail(error, line_no, "text outside a message (start one with @message N)");
        }
        if (directive) {
            const size_t space = raw.find_first_of(" \t");
            const std::string word = raw.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : raw.substr(space + 1);
            int v[2] = {0, 0};
            if (word == "@message") {
                if (inside) return fail(error, line_no, "@message inside message " + std::to_string(current.number) + " (missing @end)");
                if (!read_ints(rest, 1, v) || v[0] < 1 || v[0] > 32767)
                    return fail(error, line_no, "@message needs a number from 1 to 32767");
                if (seen.count(v[0]) != 0)
                    return fail(error, line_no, "duplicate message number " + std::to_string(v[0]) +
                                                    " (first at line " + std::to_string(seen[v[0]]) + ")");
                seen[v[0]] = line_no;
                // Starts afresh so that no frame, title or text carries over from the message
                // before.
                current = MessageSource{};
                current.number = v[0];
                current.source_line = line_no;
                inside = true;
            } else if (word == "@rows") {
                if (!read_ints(rest, 2, v) || v[0] < 0 || v[1] > 24 || v[0] >= v[1])
                    return fail(error, line_no, "@rows needs a top and a bottom row, 0 <= top < bottom <= 24");
                current.top = v[0];
                current.bottom = v[1];
            } else if (word == "@columns") {
                if (!read_ints(rest, 2, v) || v[0] < 0 || v[1] > 79 || v[0] >= v[1])
                    return fail(error, line_no, "@columns needs a left and a right column, 0 <= left < right <= 79");
                current.left = v[0];
                current.right = v[1];
            } else if (word == "@frame") {
                if (!read_ints(rest, 1, v) || v[0] < 0 || v[0] > 5)
                    return fail(error, line_no, "@frame needs a box style from 0 to 5");
                current.style = v[0];
            } else if (word == "@title") {
                std::string bad;
                if (!to_cp437(rest, &current.title, &bad))
                    return fail(error, line_no, "\"" + bad + "\" has no code page 437 character");
                if (static_cast<int>(current.title.size()) > max_title)
                    return fail(error, line_no, "the title has " + std::to_string(current.title.size()) +
                                                    " characters; a title holds at most 38");
            } else if (word == "@end") {
                if (!check_message(current, line_no, error)) return false;
                messages->push_back(current);
                inside = false;
            } else {
                return fail(error, line_no, "unknown directive " + word);
            }
            continue;
        }
        // A text line of the current message.
        const std::string body = raw.rfind("@@", 0) == 0 ? raw.substr(1) : raw;
        std::string line;
        std::string bad;
        if (!to_cp437(body, &line, &bad)) return fail(error, line_no, "\"" + bad + "\" has no code page 437 character");
        if (static_cast<int>(line.size()) > chain_line_max)
            return fail(error, line_no, "the line has " + std::to_string(line.size()) +
                                            " characters; a message line holds at most 84");
        if (current.left >= 0) {
            // The text area lies inside the frame with a margin on both sides: columns 10 to 70
            // give margin 2 and width 57. With at most two columns between the borders the margin
            // drops to 1, so 10 to 13 gives width 2.
            const int margin = current.right - current.left - 1 <= 2 ? 1 : 2;
            const int width = (current.right - margin) - (current.left + margin) + 1;
            if (static_cast<int>(line.size()) > width)
                return fail(error, line_no, "the line has " + std::to_string(line.size()) +
                                                " characters; the window's text area holds " + std::to_string(width));
        }
        current.lines.push_back(line);
    }
    if (inside) return fail(error, line_no, "message " + std::to_string(current.number) + " has no @end");
    return true;
}

std::vector<uint8_t> build_message_file(const std::vector<MessageSource>& messages) {
    int highest = 0;
    for (const MessageSource& m : messages) highest = std::max(highest, m.number);
    // Rounds up, so that highest number 63 needs one index block and 64 needs two; with no
    // messages there is still one.
    const int index_blocks = std::max(1, (highest + entries_per_block - 1) / entries_per_block);

    std::vector<Block> blocks(static_cast<size_t>(index_blocks), Block{});
    // Blocks are numbered from 1, so block k + 1 links to k + 2; the last index block keeps 0 as
    // its link.
    for (int k = 0; k + 1 < index_blocks; ++k) put_word(blocks[static_cast<size_t>(k)], 510, static_cast<int16_t>(k + 2));

    std::vector<MessageSource> sorted = messages;
    // Chains follow message numbers, whatever the order in the source.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    for (const MessageSource& m : sorted) {
        // The chain's byte stream: the header line, the text lines, then '~'.
        std::string stream;
        char header[17];
        std::snprintf(header, sizeof header, "%-16s", ("MESSAGE " + std::to_string(m.number)).c_str());
        std::vector<std::string> records;
        records.push_back(std::string(header) + m.title);
        for (const std::string& l : m.lines) records.push_back(l);
        for (size_t k = 0; k < records.size(); ++k) {
            // Each record is a marker, a length byte and the text. The marker tells a sole record,
            // the last one and those before it apart; a message without lines has only its header
            // record.
            const char marker = records.size() == 1 ? '|' : (k + 1 == records.size() ? '\\' : '^');
            stream += marker;
            // One byte is enough: the header record has at most 16 + 38 = 54 characters.
            stream += static_cast<char>(records[k].size());
            stream += records[k];
        }
        stream += '~';

        // The number the next appended block will get: with one index block the first chain starts
        // at 2.
        const int first = static_cast<int>(blocks.size()) + 1;
        const size_t count = (stream.size() + data_per_block - 1) / data_per_block;
        for (size_t k = 0; k < count; ++k) {
            Block b{};
            const int number = first + static_cast<int>(k);
            // A link of 0 ends the chain.
            put_word(b, 0, k + 1 < count ? static_cast<int16_t>(number + 1) : int16_t{0});
            const size_t from = k * data_per_block;
            const size_t n = std::min(stream.size() - from, static_cast<size_t>(data_per_block));
            std::memcpy(b.data() + 2, stream.data() + from, n);
            blocks.push_back(b);
        }

        const int b = (m.number - 1) / entries_per_block;
        // Taken after the chain is appended, because push_back may move the blocks and leave an
        // earlier reference dangling.
        Block& index = blocks[static_cast<size_t>(b)];
        // Message 64 falls in the second index block (b = 1) at offset 0, message 63 in the first
        // at 496.
        const int at = (m.number - entries_per_block * b - 1) * 8;
        put_word(index, at, static_cast<int16_t>(first));
        const auto u = static_cast<size_t>(at);
        index[u + 2] = static_cast<uint8_t>(m.lines.size());
        index[u + 3] = static_cast<uint8_t>(m.top);
        index[u + 4] = static_cast<uint8_t>(m.bottom);
        index[u + 5] = static_cast<uint8_t>(m.left);
        index[u + 6] = static_cast<uint8_t>(m.right);
        index[u + 7] = static_cast<uint8_t>(m.style);
    }
    // The chain writer's bookkeeping in block 1: highest block in use, first free block.
    put_word(blocks[0], 506, static_cast<int16_t>(blocks.size()));
    put_word(blocks[0], 508, static_cast<int16_t>(blocks.size() + 1));

    std::vector<uint8_t> bytes;
    bytes.reserve(blocks.size() * block_bytes);
    for (const Block& b : blocks) bytes.insert(bytes.end(), b.begin(), b.end());
    return bytes;
}
