// msgc: compiles a message source into a message file.
//   msgc SOURCE.txt... -o OUTPUT
#include "tools/msgc/message_compiler.h"
#include "common/host/guarded_main.h"
#include "common/host/whole_file.h"
#include "common/version.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Returns 0 on success and for the help and version texts, 2 for a bad command line, and 1 for a
// source or output fault. Nothing is written until every source has been read, parsed and checked
// for duplicate numbers, so a fault in the last source leaves an existing output as it was.
int msgc_main(int argc, char** argv) {
    const char* usage = "usage: msgc SOURCE.txt... -o OUTPUT\n";
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("msgc %s\n", qor_version);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s"
                    "Compiles message sources (see docs/message-files.md) into one message file.\n"
                    "Several sources make one file; a message number may appear only once.\n",
                    usage);
        return 0;
    }
    std::vector<const char*> sources;
    const char* output = nullptr;
    for (int k = 1; k < argc; ++k) {
        // An -o with nothing after it falls through to the sources, so "msgc a.txt -o" leaves
        // output null and ends in the usage text. When -o is given twice the last one wins.
        if (std::strcmp(argv[k], "-o") == 0 && k + 1 < argc) output = argv[++k];
        else sources.push_back(argv[k]);
    }
    if (output == nullptr || sources.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::vector<MessageSource> all;
    // Kept in step with all: origin[k] belongs to all[k], so both must grow together.
    std::vector<const char*> origin;  // the source of each message, for duplicate reports
    for (const char* source : sources) {
        std::string text;
        const WholeFile read = read_whole_file(source, message_source_limit_bytes, &text);
        if (read != WholeFile::read) {
            if (read == WholeFile::too_large)
                std::fprintf(stderr, "msgc: %s is larger than %s, the most a message source may be\n", source,
                             megabytes_text(message_source_limit_bytes).c_str());
            else
                std::fprintf(stderr, "msgc: %s cannot be read\n", source);
            return 1;
        }
        std::vector<MessageSource> messages;
        CompileError error;
        if (!parse_message_source(text, &messages, &error)) {
            std::fprintf(stderr, "%s:%d: %s\n", source, error.line, error.reason.c_str());
            return 1;
        }
        for (const MessageSource& m : messages) {
            // Each message joins all before the next is looked at, so this finds repeats inside
            // one source as well as across sources.
            for (size_t k = 0; k < all.size(); ++k) {
                if (all[k].number == m.number) {
                    std::fprintf(stderr, "%s:%d: duplicate message number %d (first at %s:%d)\n", source,
                                 m.source_line, m.number, origin[k], all[k].source_line);
                    return 1;
                }
            }
            all.push_back(m);
            origin.push_back(source);
        }
    }
    const std::vector<uint8_t> bytes = build_message_file(all);
    // Written beside the output and renamed at the end, so a write that fails half way does not
    // touch the output itself.
    const std::string temporary = std::string(output) + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show only here; the stream must
    // be tested after it. A failed open shows in the same test.
    out.close();
    if (!out || std::rename(temporary.c_str(), output) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "msgc: %s cannot be written\n", output);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return guarded_main("msgc", msgc_main, argc, argv); }
