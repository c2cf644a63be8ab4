// Command-line options of the kel tool: "--name value" and "--name" flags, and plain
// arguments, checked against what a subcommand accepts.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionRule {
    const char* name;  // without the leading dashes
    bool takes_value;
};

struct ParsedArguments {
    std::map<std::string, std::string> options;  // flags map to ""
    std::vector<std::string> plain;
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::string get(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

// false with error set for an unknown option, a missing value or an option given twice.
// "--help" (or "-h") anywhere sets help.
bool parse_arguments(const std::vector<std::string>& args, const std::vector<OptionRule>& accepted,
                     ParsedArguments* out, std::string* error);
