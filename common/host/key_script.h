// The headless key script: whitespace-separated tokens.
//
//   a PC key's name          types that key (pc_keys.h: F1 ... F12, Up, C-Left, Enter,
//                            C-Enter, Esc, BS, C-BS, Tab, S-Tab, Space, C-C, C-Break ...)
//   @snap, @snap:NAME        take a snapshot (numbered, or named)
//   anything else            types its characters one by one (UTF-8 text is typed as
//                            its code page 437 characters)
//
// A script file (QOR_KEYS_FILE) is at most 1 MB: a script is typed by hand or made by a
// test, and a million keys is more than any run reads.
#pragma once

#include "common/host/host.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t key_script_limit_bytes = size_t{1} << 20;

struct ScriptStep {
    enum Kind { key, snapshot } kind = key;
    KeyEvent event;
    std::string name;  // for a snapshot; empty for the next number
};

// The steps of a script text; unknown characters (no code page 437 form) are skipped.
std::vector<ScriptStep> parse_key_script(const std::string& text);

// The key a key name stands for; false when the name is not a key name.
bool key_by_name(const std::string& name, KeyEvent* event);

// The text of a script file; false with the one line that says why not.
bool read_key_script_file(const std::string& path, std::string* text, std::string* error);
