// The headless key script: whitespace-separated tokens.
//
//   a PC key's name          types that key (pc_keys.h: F1 ... F12, Up, C-Left, Enter,
//                            C-Enter, Esc, BS, C-BS, Tab, S-Tab, Space, C-C, C-Break ...)
//   @snap, @snap:NAME        take a snapshot (numbered, or named)
//   anything else            types its characters one by one (UTF-8 text is typed as
//                            its code page 437 characters)
#pragma once

#include "common/host/host.h"

#include <string>
#include <vector>

struct ScriptStep {
    enum Kind { key, snapshot } kind = key;
    KeyEvent event;
    std::string name;  // for a snapshot; empty for the next number
};

// The steps of a script text; unknown characters (no code page 437 form) are skipped.
std::vector<ScriptStep> parse_key_script(const std::string& text);

// The key a key name stands for; false when the name is not a key name.
bool key_by_name(const std::string& name, KeyEvent* event);
