// The fixture the tests of kel's commands share: a scratch folder holding a data folder,
// kel run in it, the program's state reset around each test, and the command's JSON read.
#pragma once

#include "common/program_settings.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct KelCommandTest : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        std::filesystem::create_directory(dir.file("data"));
        program() = ProgramState{};
    }
    void TearDown() override { program() = ProgramState{}; }
    RunResult kel(const std::vector<std::string>& args) const { return run_program("kel", args, dir.path, {}); }
    // The demo installation's history in data/: 12/22/2023 to Monday 12/21/2026 (the one
    // the golden analyses come from).
    void demo() const {
        const RunResult r = kel({"demo", "--data", "data", "--from", "2023-12-22", "--to", "2026-12-21"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static Json json_of(const std::string& text) {
        Json json;
        std::string error;
        EXPECT_TRUE(JsonReader(text).read(&json, &error)) << error;
        return json;
    }
};
