// What the fuzz harnesses share: one scratch folder for the files an input becomes, and
// the headless display for the readers that draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The harness's scratch folder (made once, under the system's temporary directory, and
// removed when the harness exits).
const std::string& scratch_dir();
// Writes the input as a file of the scratch folder; gives its path.
std::string write_input(const char* name, const uint8_t* data, size_t size);
// A fresh headless screen whose key script has plenty of keys (so no reader can run it
// out and end the process).
void fresh_headless_screen();
