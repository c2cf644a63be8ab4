#include "common/host/key_script.h"

#include "common/host/cp437.h"

#include <cctype>
#include <cstring>

namespace {

struct NamedKey {
    const char* name;
    uint16_t code;
    uint16_t extended;
};

constexpr NamedKey named_keys[] = {
    {"F1", 59, 1},      {"F2", 60, 1},       {"F3", 61, 1},      {"F4", 62, 1},
    {"F5", 63, 1},      {"F6", 64, 1},       {"F7", 65, 1},      {"F8", 66, 1},
    {"F9", 67, 1},      {"F10", 68, 1},
    {"Up", 72, 1},      {"Down", 80, 1},     {"Left", 75, 1},    {"Right", 77, 1},
    {"PgUp", 73, 1},    {"PgDn", 81, 1},     {"Home", 71, 1},    {"End", 79, 1},
    {"Ins", 82, 1},     {"Del", 83, 1},
    {"C-Left", 115, 1}, {"C-Right", 116, 1}, {"C-Home", 119, 1}, {"C-End", 117, 1},
    {"C-PgUp", 132, 1}, {"C-PgDn", 118, 1},
    {"Enter", 13, 0},   {"C-Enter", 10, 0},  {"Esc", 27, 0},     {"BS", 8, 0},
    {"C-BS", 127, 0},   {"Tab", 9, 0},       {"Space", 32, 0},
    {"C-C", 3, 1},      {"C-Break", 3, 1},   {"C-D", 4, 0},      {"C-K", 11, 0},
};

}  // namespace

bool key_by_name(const std::string& name, KeyEvent* event) {
    for (const NamedKey& k : named_keys) {
        if (name == k.name) {
            *event = KeyEvent{k.code, k.extended};
            return true;
        }
    }
    return false;
}

std::vector<ScriptStep> parse_key_script(const std::string& text) {
    std::vector<ScriptStep> steps;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos >= text.size()) break;
        size_t end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string token = text.substr(pos, end - pos);
        pos = end;

        ScriptStep step;
        if (token == "@snap") {
            step.kind = ScriptStep::snapshot;
            steps.push_back(step);
            continue;
        }
        if (token.rfind("@snap:", 0) == 0) {
            step.kind = ScriptStep::snapshot;
            step.name = token.substr(6);
            steps.push_back(step);
            continue;
        }
        if (key_by_name(token, &step.event)) {
            steps.push_back(step);
            continue;
        }
        size_t k = 0;
        while (k < token.size()) {
            const int ch = unicode_to_cp437(next_utf8(token, &k));
            if (ch <= 0) continue;
            step.event = KeyEvent{static_cast<uint16_t>(ch), 0};
            steps.push_back(step);
        }
    }
    return steps;
}
