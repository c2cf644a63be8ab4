/*
 * Sorts a command line, in one pass from left to right, into the help flag, plain arguments and
 * options checked against the accepted rules, and stops at the first error.
 */
#include "tools/kel/kel_arguments.h"

bool parse_arguments(const std::vector<std::string>& args, const std::vector<OptionRule>& accepted,
                     ParsedArguments* out, std::string* error) {
    *out = ParsedArguments{};
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h") {
            out->help = true;
            continue;
        }
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            // A lone "-" and an empty argument are plain; "--" or "-x" is refused, so no plain
            // argument can begin with a dash and go on.
            if (!a.empty() && a[0] == '-' && a != "-") {
                *error = "unknown option '" + a + "'";
                return false;
            }
            out->plain.push_back(a);
            continue;
        }
        std::string name = a.substr(2), value;
        bool inline_value = false;
        // Only the first '=' splits: "--a=b=c" gives the name "a" and the value "b=c".
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inline_value = true;
        }
        const OptionRule* rule = nullptr;
        for (const OptionRule& s : accepted)
            if (name == s.name) rule = &s;
        if (rule == nullptr) {
            *error = "unknown option '--" + name + "'";
            return false;
        }
        if (out->options.count(name) != 0) {
            *error = "--" + name + " is given twice";
            return false;
        }
        if (rule->takes_value && !inline_value) {
            if (k + 1 >= args.size()) {
                *error = "--" + name + " needs a value";
                return false;
            }
            // The next argument becomes the value even when it begins with dashes; k moves past it
            // so that it is not read again.
            value = args[++k];
        } else if (!rule->takes_value && inline_value) {
            *error = "--" + name + " takes no value";
            return false;
        }
        out->options[name] = value;
    }
    return true;
}
