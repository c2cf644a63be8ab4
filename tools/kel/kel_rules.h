// The texts of the expert rules, from the module's help file "ZADERE1.DAZ": message 120
// (no rule fired) and 121 to 181, one for each outcome of a rule, as the market timing
// screen shows them when '?' pages through the rules that fired.  kel rate --explain
// prints them under each day, kel rules lists them all.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

constexpr int first_rule_message = 120;
constexpr int last_rule_message = 181;

struct RuleText {
    int message = 0;
    std::string title;               // the window's title
    std::vector<std::string> lines;  // the text, blanks at the ends of lines taken off
};

// The help file to read: the one given, else ZADERE1.DAZ in the working directory, else
// the one installed with the programs (beside kel, or in ../share/qor from it).  "" when
// there is none.
std::string rule_help_file(const std::string& given);

// Messages 120 to 181 of the file.  false with error set when it cannot be opened or a
// message is missing.
bool read_rule_texts(const std::string& path, std::vector<RuleText>* texts, std::string* error);

// A rule's text, each line after indent blanks.
void write_rule_text(const RuleText& text, const char* indent, std::FILE* out);
