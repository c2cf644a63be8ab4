/*
 * Splits a key script at white space and turns each token into steps, trying the snapshot forms
 * first, then the key names, and last the token's own characters. Reading a script file is a
 * separate operation: it gives the raw text, or one sentence naming the setting and the path, and
 * leaves the parsing to the caller.
 */
#include "common/host/key_script.h"

#include "common/host/cp437.h"
#include "common/host/pc_keys.h"
#include "common/host/whole_file.h"

#include <cctype>
#include <cstring>

bool key_by_name(const std::string& name, KeyEvent* event) {
    const PcKey* k = pc_key_named(name);
    if (k == nullptr) return false;
    *event = KeyEvent{k->code, k->extended};
    return true;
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
        // With position 0, rfind can match only at the start, so this is a prefix test.
        // "@snap:menu" gives the name "menu"; "@snap:" leaves it empty, as "@snap" does.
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
        // Names match by exact spelling: "Enter" is one key, "enter" types five. next_utf8 must
        // move k on, even for a skipped character.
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

bool read_key_script_file(const std::string& path, std::string* text, std::string* error) {
    switch (read_whole_file(path, key_script_limit_bytes, text)) {
        case WholeFile::read: return true;
        case WholeFile::cannot_read: *error = "QOR_KEYS_FILE=" + path + " cannot be read."; break;
        case WholeFile::too_large:
            *error = "QOR_KEYS_FILE=" + path + " is larger than " + megabytes_text(key_script_limit_bytes) +
                     ", the most a key script may be.";
            break;
    }
    return false;
}
