// A small strict JSON reader for the tests of the tools' output: objects keep their key
// order, numbers keep their text so that a test can read them back at any precision.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Parses one JSON text into a tree of nodes by recursive descent. The reader looks at the next
// character to choose the kind of value, calls itself for the elements of arrays and objects, and
// moves one shared offset forward as it goes. The first failure stores its reason and passes false
// up through the callers, so the offset still shows where reading stopped. The reader holds only a
// view of the text, which must outlive it, and never goes back to the start, so each text needs a
// reader of its own.
struct Json {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    std::string text;  // a number's text, or a string's contents
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    // The first of two equal keys wins, since nothing refuses duplicates. A node that is no object
    // has no members and gives nullptr. The pointer leads into this node and lives no longer than
    // it does.
    const Json* find(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
    double as_double() const { return std::strtod(text.c_str(), nullptr); }
    // Reads the text straight to float. Going through as_double would round twice and could miss
    // by one bit the float that was printed.
    float as_float() const { return std::strtof(text.c_str(), nullptr); }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s_(text) {}
    // false with error set (and the offset) when the text is not one JSON value.
    bool read(Json* out, std::string* error) {
        // On failure *out may hold the part read so far, so callers must go by the result.
        if (!value(out, 0)) {
            *error = error_ + " at offset " + std::to_string(pos_);
            return false;
        }
        // Blanks after the value are allowed, such as a closing newline. For "{} x" the offset is
        // then 3 and the read fails.
        blanks();
        if (pos_ != s_.size()) {
            *error = "text after the value at offset " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
    std::string error_;

    void blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
    }
    // Returns false so that a caller can record the reason and give up in one statement.
    bool fail(const char* why) {
        error_ = why;
        return false;
    }
    bool literal(std::string_view word) {
        // Near the end substr gives a shorter piece, which compares unequal. The offset moves only
        // on a match, so the next word can be tried at the same place.
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // Appends to *out without clearing it, so the target must start empty.
    bool string_value(std::string* out) {
        if (pos_ >= s_.size() || s_[pos_] != '"') return fail("a string expected");
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            if (s_[pos_] == '\\') {
                if (++pos_ >= s_.size()) return fail("a broken escape");
                const char e = s_[pos_];
                if (e != '"' && e != '\\' && e != '/') return fail("an escape these tests do not expect");
                *out += e;
            } else {
                // Without the cast, bytes from 0x80 up would be negative where char is signed, and
                // UTF-8 text would count as control characters.
                if (static_cast<unsigned char>(s_[pos_]) < 0x20) return fail("a control character in a string");
                *out += s_[pos_];
            }
            ++pos_;
        }
        if (pos_ >= s_.size()) return fail("an unterminated string");
        ++pos_;
        return true;
    }
    bool number_value(std::string* out) {
        const size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return fail("a number expected");
        // Refuses "00" and "-01", while "0" and "0.5" pass.
        if (s_[pos_] == '0' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))
            return fail("a leading zero");
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return fail("digits after '.'");
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return fail("an exponent");
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
        *out = std::string(s_.substr(start, pos_ - start));
        return true;
    }
    bool value(Json* out, int depth) {
        // Bounds the recursion: the outermost value has depth 0, so an array in the seventeenth
        // level may only be empty.
        if (depth > 16) return fail("nesting too deep");
        blanks();
        if (pos_ >= s_.size()) return fail("a value expected");
        const char c = s_[pos_];
        if (c == '{') {
            out->kind = Json::object;
            ++pos_;
            blanks();
            // The empty object is settled before the loop, because the loop demands a key each
            // time round. So "{\"a\":1,}" fails.
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            for (;;) {
                blanks();
                std::string key;
                if (!string_value(&key)) return false;
                blanks();
                if (pos_ >= s_.size() || s_[pos_] != ':') return fail("':' expected");
                ++pos_;
                Json v;
                if (!value(&v, depth + 1)) return false;
                out->members.emplace_back(std::move(key), std::move(v));
                blanks();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
                return fail("',' or '}' expected");
            }
        }
        if (c == '[') {
            out->kind = Json::array;
            ++pos_;
            blanks();
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            for (;;) {
                Json v;
                if (!value(&v, depth + 1)) return false;
                out->items.push_back(std::move(v));
                blanks();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
                return fail("',' or ']' expected");
            }
        }
        if (c == '"') {
            out->kind = Json::string;
            return string_value(&out->text);
        }
        if (literal("null")) return out->kind = Json::null, true;
        if (literal("true")) return out->kind = Json::boolean, out->flag = true, true;
        if (literal("false")) return out->kind = Json::boolean, out->flag = false, true;
        // Whatever matched nothing above is tried as a number, so a stray letter or the ']' in
        // "[1,]" ends as "a number expected".
        out->kind = Json::number;
        return number_value(&out->text);
    }
};
