// kel export: the days of a folder's market history that hold data, as CSV in the
// record's own columns (the form kel import reads back).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ExportOptions {
    std::string data_folder;
    int16_t from = INT16_MIN;
    int16_t to = INT16_MAX;
};

// The CSV header: date and the 17 field names.
std::string record_csv_header();

// 0 when written; 1 with error set when the history cannot be read or out not written.
int run_export(const ExportOptions& options, std::FILE* out, std::string* error);
