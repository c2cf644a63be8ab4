#include "common/help/message_file.h"

#include "common/files/block_file.h"

#include <set>

namespace {

constexpr int next_index_offset = 510;
constexpr int index_entry_bytes = 8;
constexpr size_t title_start = 16;
constexpr size_t title_width = 38;

int not_found(MessageGeometry* geometry, MessageLines* lines) {
    *geometry = MessageGeometry{};
    lines->clear();
    return 1;
}

}  // namespace

int read_message(int handle, int n, MessageGeometry* geometry, MessageLines* lines) {
    if (handle < 0 || n <= 0) return not_found(geometry, lines);
    const int b = (n - 1) / messages_per_index_block;
    const int entry_offset = (n - messages_per_index_block * b - 1) * index_entry_bytes;

    Block index{};
    if (read_block(handle, 1, index) < block_bytes) return not_found(geometry, lines);
    std::set<int> visited{1};
    for (int k = 0; k < b; ++k) {
        const int link = get_unsigned_word(index, next_index_offset);
        // A zero link, a block outside the file or an index chain that loops back on
        // itself all mean the message does not exist.
        if (link == 0 || !visited.insert(link).second) return not_found(geometry, lines);
        index.fill(0);
        if (read_block(handle, link, index) < block_bytes) return not_found(geometry, lines);
    }
    const int start = get_unsigned_word(index, entry_offset);
    if (start == 0) return not_found(geometry, lines);

    const auto at = static_cast<size_t>(entry_offset);
    geometry->line_count = index[at + 2];
    geometry->top = index[at + 3];
    geometry->bottom = index[at + 4];
    geometry->left = index[at + 5];
    geometry->right = index[at + 6];
    geometry->style = index[at + 7];
    // A window that does not fit the 25 x 80 screen is a damaged entry: nothing of it is
    // drawn.
    if (geometry->top > geometry->bottom || geometry->bottom > 24 || geometry->left > geometry->right ||
        geometry->right > 79)
        return not_found(geometry, lines);

    const std::vector<ChainLine> chain = read_text_chain(handle, start);
    if (chain.empty()) return not_found(geometry, lines);
    lines->clear();
    for (size_t k = 0; k < chain.size(); ++k) {
        MessageLine line;
        line.text = chain[k].text;
        if (chain[k].marker == '^') line.mark = k == 0 ? '<' : '=';
        else line.mark = '>';
        lines->push_back(std::move(line));
    }
    // Title: characters 17 to 54 of the header line.
    const std::string& header = chain.front().text;
    geometry->title = header.size() > title_start ? header.substr(title_start, title_width) : "";
    return 0;
}
