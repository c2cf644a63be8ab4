// The documentation: the README stays a short guide, the reference in docs/ stays
// readable, every link leads somewhere, and the README's pictures are those the
// picture script makes from this build.
#include "tests/support/test_support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These tests read the markdown in the source tree as plain text and check its size, tables, links
// and pictures. The text checks share one path: markdown_files names the files, prose_lines drops
// the fenced code, and links_of and anchors_of pick out targets and headings from what is left.
// The link test joins the two, looking up each target's anchor among the headings of the file it
// leads to. The picture test stands apart: it runs the picture script into a scratch directory and
// compares the results with docs/images.
const std::string source_dir = QOR_SOURCE_DIR;

// README.md and every markdown file under docs/, as paths relative to the source tree.
std::vector<std::string> markdown_files() {
    std::vector<std::string> files{"README.md"};
    for (const auto& entry : fs::recursive_directory_iterator(source_dir + "/docs"))
        if (entry.is_regular_file() && entry.path().extension() == ".md")
            files.push_back(fs::relative(entry.path(), source_dir).generic_string());
    // The sort starts at the second element, so README.md stays first. Directory order is
    // unspecified, and sorting keeps failures in the same order on each run.
    std::sort(files.begin() + 1, files.end());
    return files;
}

// Characters, not bytes: a UTF-8 continuation byte does not start one.
size_t characters(const std::string& line) {
    return static_cast<size_t>(std::count_if(line.begin(), line.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The search for a non-blank comes first because compare throws when its start is past the end, as
// it would be for an empty line. Only three characters are compared, so an indented fence or one
// with a language name counts too.
bool is_fence(const std::string& line) { return line.find_first_not_of(' ') != std::string::npos &&
                                                line.compare(line.find_first_not_of(' '), 3, "```") == 0; }

// The lines outside fenced code blocks, with their line numbers (from 1).
std::vector<std::pair<int, std::string>> prose_lines(const std::string& text) {
    std::vector<std::pair<int, std::string>> out;
    bool in_code = false;
    int number = 0;
    for (const std::string& line : lines_of(text)) {
        // Fences and code lines are counted although they are left out, so the numbers match the
        // lines of the file.
        ++number;
        if (is_fence(line)) {
            in_code = !in_code;
            continue;
        }
        if (!in_code) out.emplace_back(number, line);
    }
    return out;
}

// The anchor a heading gets: lower case, blanks as hyphens, punctuation dropped.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so a UTF-8 letter is not torn apart. Each blank gives its
        // own hyphen: "A, B & C" becomes "a-b--c", as the "&" goes but the blanks on both sides
        // stay.
        if (u >= 0x80 || std::isalnum(u) || c == '_' || c == '-') anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ') anchor += '-';
    }
    return anchor;
}

std::set<std::string> anchors_of(const std::string& text) {
    std::set<std::string> anchors;
    for (const auto& [number, line] : prose_lines(text)) {
        const size_t hashes = line.find_first_not_of('#');
        // A heading needs at least one '#' and then a blank. This skips ordinary lines, empty
        // lines, lines of '#' alone, and text such as "#tag".
        if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
        // The suffix is added to the heading's own anchor each time round, so a third "Use" gets
        // "use-2" and not "use-1-2".
        std::string anchor = anchor_of(line.substr(hashes + 1));
        // A repeated heading gets -1, -2, ...
        for (int n = 1; anchors.count(anchor) != 0; ++n) anchor = anchor_of(line.substr(hashes + 1)) + "-" + std::to_string(n);
        anchors.insert(anchor);
    }
    return anchors;
}

// The target is kept as written, with any "#heading" part, and the line number serves the failure
// messages.
struct Link {
    int line;
    std::string target;
};

// The targets of markdown links and images, "](target)", and of HTML src="target".
std::vector<Link> links_of(const std::string& text) {
    std::vector<Link> links;
    for (const auto& [number, line] : prose_lines(text)) {
        // In "[a](b.md)" the "](" is at 2 and the ")" at 8, so the target is the 4 characters from
        // 4. Both marks must be on the same line.
        for (size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
            const size_t end = line.find(')', at + 2);
            if (end != std::string::npos) links.push_back({number, line.substr(at + 2, end - at - 2)});
        }
        for (size_t at = line.find("src=\""); at != std::string::npos; at = line.find("src=\"", at + 5)) {
            const size_t end = line.find('"', at + 5);
            if (end != std::string::npos) links.push_back({number, line.substr(at + 5, end - at - 5)});
        }
    }
    return links;
}

TEST(Docs, TheReadmeIsAShortGuide) {
    const std::vector<std::string> lines = lines_of(read_file(source_dir + "/README.md"));
    EXPECT_LE(lines.size(), 250u) << "README.md is a guide; the reference belongs in docs/";
}

TEST(Docs, NoTableRowIsLongerThan160Characters) {
    int rows = 0;
    for (const std::string& file : markdown_files()) {
        for (const auto& [number, line] : prose_lines(read_file(source_dir + "/" + file))) {
            const size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos || line[first] != '|') continue;
            ++rows;
            EXPECT_LE(characters(line), 160u) << file << ":" << number << ": a table row this long is a list or prose";
        }
    }
    EXPECT_GT(rows, 0) << "no table rows found at all: the check reads nothing";
}

TEST(Docs, EveryLinkLeadsToAFileAndHeadingThatExist) {
    for (const std::string& file : markdown_files()) {
        SCOPED_TRACE(file);
        // A relative link starts from the folder of the file that holds it, not from the top of
        // the source tree.
        const fs::path folder = fs::path(source_dir) / fs::path(file).parent_path();
        const std::string text = read_file(source_dir + "/" + file);
        for (const Link& link : links_of(text)) {
            // Web and mail links are passed over, so the test needs no network.
            if (link.target.find("://") != std::string::npos || link.target.rfind("mailto:", 0) == 0) continue;
            const size_t hash = link.target.find('#');
            const std::string path = link.target.substr(0, hash);
            // A target such as "#use" has an empty path and means a heading in the same file.
            // Without a '#', the substr above takes the whole target as the path.
            const fs::path target = path.empty() ? fs::path(source_dir) / file : folder / path;
            if (!fs::exists(target)) {
                ADD_FAILURE() << file << ":" << link.line << ": " << link.target << " does not exist";
                continue;
            }
            if (hash == std::string::npos) continue;
            const std::string anchor = link.target.substr(hash + 1);
            EXPECT_EQ(anchors_of(read_file(target.string())).count(anchor), 1u)
                << file << ":" << link.line << ": " << target.filename().string() << " has no heading #" << anchor;
        }
    }
}

TEST(Docs, TheReadmeLinksEveryReferenceFile) {
    // Anchors are cut off, so a link to a heading counts for its file. Paths are compared as text,
    // so the README must spell them as markdown_files does: "./docs/x.md" would not count for
    // "docs/x.md".
    std::set<std::string> linked;
    for (const Link& link : links_of(read_file(source_dir + "/README.md")))
        linked.insert(link.target.substr(0, link.target.find('#')));
    for (const std::string& file : markdown_files()) {
        if (file == "README.md") continue;
        EXPECT_EQ(linked.count(file), 1u) << file << " is not named in the README's \"Where to read more\"";
    }
}

// The pictures are made afresh and must match the committed ones byte for byte: a
// change to the chart or the printout shows here until the pictures are made again
// (scripts/make-images.sh) and looked at.
TEST(Docs, TheReadmePicturesAreCurrent) {
    ScratchDir scratch;
    const RunResult r = run_command("/bin/sh", {source_dir + "/scripts/make-images.sh", QOR_BIN_DIR, scratch.path},
                                    scratch.path, {});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto pictures_in = [](const std::string& dir) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // The -ACTUAL pictures that a failed run leaves in docs/images are skipped, or they
            // would upset the comparison of names on the next run.
            if (entry.path().extension() == ".png" && name.find("-ACTUAL.") == std::string::npos) names.insert(name);
        }
        return names;
    };
    const std::string committed = source_dir + "/docs/images";
    const std::set<std::string> made = pictures_in(scratch.path);
    // The names are spelled out, so a picture added to the script or taken from it needs a change
    // here too.
    EXPECT_EQ(made, (std::set<std::string>{"chart-printout.png", "market-timing-screen.png"}));
    EXPECT_EQ(pictures_in(committed), made) << "docs/images/ holds a picture that the script does not make, or lacks one";
    for (const std::string& name : made) {
        const std::string fresh = read_file(scratch.file(name));
        if (fresh == read_file(committed + "/" + name)) continue;
        // The 4 is the length of ".png": "chart-printout.png" gives "chart-printout-ACTUAL.png".
        // The fresh picture goes beside the committed one, which is left as it was, because the
        // scratch directory does not outlast the test.
        const std::string actual = committed + "/" + name.substr(0, name.size() - 4) + "-ACTUAL.png";
        write_file(actual, fresh);
        ADD_FAILURE() << "docs/images/" << name << " is not what scripts/make-images.sh makes now; the new one is "
                      << actual << ": look at it, then run the script";
    }
}

}  // namespace
