/*
 * Checks how a key script's text becomes what a headless run acts on. The first test parses one
 * script that mixes named keys, plain text, snapshots and different blanks, and compares the steps
 * in order. The second looks up key names one at a time and checks the code and the extended mark
 * of each.
 */
#include "common/host/key_script.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyScriptTest, TokensBecomeKeysAndSnapshots) {
    // "12/25" is no key name, so it becomes five keys, one for each character. The newline and tab
    // separate tokens as a space does, and the whole text makes 14 steps.
    const std::vector<ScriptStep> steps = parse_key_script("F1 12/25 @snap C-Left\n\tY @snap:after Enter C-Enter Esc ½");
    struct Expected {
        ScriptStep::Kind kind;
        int code, extended;
        const char* name;
    };
    const Expected expected[] = {
        {ScriptStep::key, 59, 1, ""},  {ScriptStep::key, '1', 0, ""}, {ScriptStep::key, '2', 0, ""},
        {ScriptStep::key, '/', 0, ""}, {ScriptStep::key, '2', 0, ""}, {ScriptStep::key, '5', 0, ""},
        {ScriptStep::snapshot, 0, 0, ""}, {ScriptStep::key, 115, 1, ""}, {ScriptStep::key, 'Y', 0, ""},
        {ScriptStep::snapshot, 0, 0, "after"}, {ScriptStep::key, 13, 0, ""}, {ScriptStep::key, 10, 0, ""},
        {ScriptStep::key, 27, 0, ""},  {ScriptStep::key, 171, 0, ""},   // code page 437 of ½
    };
    // An ASSERT, since the loop uses each step's index in expected and must not run past its end.
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(steps[k].kind, expected[k].kind);
        // A snapshot carries a name and no key, so its zeros in the table are only fillers and are
        // not compared.
        if (steps[k].kind == ScriptStep::key) {
            EXPECT_EQ(steps[k].event.code, expected[k].code);
            EXPECT_EQ(steps[k].event.extended, expected[k].extended);
        } else {
            EXPECT_EQ(steps[k].name, expected[k].name);
        }
    }
}

// The extended mark is part of a key's identity: F1 is 59 with the mark, while 59 without it is
// the character ';'. C-C and C-Break share 3 with the mark, unlike C-D, which is a plain 4.
TEST(KeyScriptTest, EveryKeyNameHasItsPcCode) {
    struct Case {
        const char* name;
        int code, extended;
    };
    constexpr Case cases[] = {
        {"F1", 59, 1},      {"F10", 68, 1},      {"Up", 72, 1},       {"Down", 80, 1},     {"Left", 75, 1},
        {"Right", 77, 1},   {"PgUp", 73, 1},     {"PgDn", 81, 1},     {"Home", 71, 1},     {"End", 79, 1},
        {"Ins", 82, 1},     {"Del", 83, 1},      {"C-Left", 115, 1},  {"C-Right", 116, 1}, {"C-Home", 119, 1},
        {"C-End", 117, 1},  {"C-PgUp", 132, 1},  {"C-PgDn", 118, 1},  {"Enter", 13, 0},    {"C-Enter", 10, 0},
        {"Esc", 27, 0},     {"BS", 8, 0},        {"C-BS", 127, 0},    {"Tab", 9, 0},       {"Space", 32, 0},
        {"C-C", 3, 1},      {"C-D", 4, 0},       {"C-K", 11, 0},      {"C-Break", 3, 1},   {"F11", 133, 1},
        {"F12", 134, 1},    {"C-Up", 141, 1},    {"C-Down", 145, 1},  {"C-Ins", 146, 1},   {"C-Del", 147, 1},
        {"S-Tab", 15, 1},   {"C-\\", 28, 0},     {"C-]", 29, 0},      {"C-6", 30, 0},      {"C--", 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyEvent k;
        ASSERT_TRUE(key_by_name(c.name, &k));
        EXPECT_EQ(k.code, c.code);
        EXPECT_EQ(k.extended, c.extended);
    }
    KeyEvent k;
    EXPECT_FALSE(key_by_name("enter", &k));   // names are case-sensitive: this types e, n, ...
}

}  // namespace
