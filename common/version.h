// The version every program and tool names with --version.
#pragma once

constexpr const char* qor_version = "1.0";
