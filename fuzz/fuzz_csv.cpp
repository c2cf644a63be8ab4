// kel import's reading of a CSV file: every row checked as an import checks it, in the
// record's own form, as price and breadth exports and as a breadth series, nothing
// written.
#include "fuzz/fuzz_support.h"
#include "tools/kel/kel_import.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImportOptions options;
    options.data_folder = scratch_dir();
    options.records_csv = write_input("records.csv", data, size);
    std::vector<ImportedDay> days;
    std::vector<ImportSource> sources;
    ImportResult result;
    (void)collect_import_days(options, &days, &sources, &result);
    ImportOptions merged;
    merged.data_folder = scratch_dir();
    merged.djia_csv = options.records_csv;
    merged.breadth_csv = options.records_csv;
    merged.series_csv[5] = options.records_csv;
    merged.allow_missing = true;
    ImportResult merged_result;
    (void)collect_import_days(merged, &days, &sources, &merged_result);
    return 0;
}
