// Code page 437, the PC character set, and its Unicode forms.
#pragma once

#include <cstdint>
#include <string>

char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 byte of a code point, or -1 when the code page has none.
int unicode_to_cp437(char32_t cp);
void append_utf8(std::string& out, char32_t cp);
// Decodes one code point at *pos and advances it (U+FFFD for a malformed sequence).
char32_t next_utf8(const std::string& text, size_t* pos);
