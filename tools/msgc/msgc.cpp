// msgc: compiles a message source into a message file.
//   msgc SOURCE.txt OUTPUT.MSG
#include "tools/msgc/message_compiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: msgc SOURCE.txt OUTPUT\n"
                    "Compiles a message source (see help/README.md) into a message file.\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: msgc SOURCE.txt OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "msgc: %s cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<MessageSource> messages;
    CompileError error;
    if (!parse_message_source(text.str(), &messages, &error)) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], error.line, error.reason.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = build_message_file(messages);
    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "msgc: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
