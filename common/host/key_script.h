// The headless key script: whitespace-separated tokens.
//
//   F1 ... F10, Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del, C-Left, C-Right,
//   C-Home, C-End, C-PgUp, C-PgDn, Enter, C-Enter, Esc, BS, C-BS, Tab, Space, C-C, C-D,
//   C-K, C-Break              type that key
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
