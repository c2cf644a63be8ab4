/*
 * Finds the module's help file and reads from it the block of rule messages, trimmed for printing.
 * A caller passes the path from rule_help_file to read_rule_texts, which turns an empty path into
 * an error naming the places searched, and prints each text with write_rule_text.
 */
#include "tools/kel/kel_rules.h"

#include "common/help/message_file.h"
#include "common/host/dos_files.h"

#include <filesystem>
#include <system_error>

namespace {

std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// A given path is returned unchecked, so a wrong one shows up only when read_rule_texts opens it.
std::string rule_help_file(const std::string& given) {
    namespace fs = std::filesystem;
    if (!given.empty()) return given;
    std::error_code ec;
    if (fs::is_regular_file("ZADERE1.DAZ", ec)) return "ZADERE1.DAZ";
    // On Linux this link names the running program, so the search does not depend on the working
    // directory. Where it cannot be read, the search ends with "".
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const fs::path bin = program.parent_path();
    for (const fs::path& candidate : {bin / "ZADERE1.DAZ", bin.parent_path() / "share" / "qor" / "ZADERE1.DAZ"})
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    return "";
}

// When a message is missing, texts still holds those read before it, so use them only after true.
bool read_rule_texts(const std::string& path, std::vector<RuleText>* texts, std::string* error) {
    texts->clear();
    if (path.empty()) {
        *error = "the module's help file ZADERE1.DAZ is neither in the working directory nor installed beside kel "
                 "(give --messages FILE)";
        return false;
    }
    std::error_code ec;
    const std::string host = std::filesystem::absolute(path, ec).string();
    const int handle = dos_open(host.c_str(), dos_read_only);
    if (handle < 0) {
        *error = path + " cannot be opened";
        return false;
    }
    // Both ends are included: 120 to 181 makes 62 texts, in message order.
    for (int n = first_rule_message; n <= last_rule_message; ++n) {
        MessageGeometry geometry;
        MessageLines lines;
        if (read_message(handle, n, &geometry, &lines) != 0) {
            (void)dos_close(handle);
            *error = path + " has no message " + std::to_string(n) + ": it is not the module's help file";
            return false;
        }
        RuleText text;
        text.message = n;
        text.title = without_trailing_blanks(geometry.title);
        while (!text.title.empty() && text.title.front() == ' ') text.title.erase(text.title.begin());
        // The first line is the window's header; the text follows it.
        for (size_t k = 1; k < lines.size(); ++k) text.lines.push_back(without_trailing_blanks(lines[k].text));
        while (!text.lines.empty() && text.lines.back().empty()) text.lines.pop_back();
        texts->push_back(text);
    }
    (void)dos_close(handle);
    return true;
}

// An empty line gets no indent, which keeps trailing blanks out of the output.
void write_rule_text(const RuleText& text, const char* indent, std::FILE* out) {
    for (const std::string& line : text.lines) std::fprintf(out, "%s%s\n", line.empty() ? "" : indent, line.c_str());
}
