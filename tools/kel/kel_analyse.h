// kel analyse and kel rate: the timing engine over a history, as the market timing
// screen runs it after a load: 346 days loaded for a chart unit of 18, the analysis of
// the charted index, every adjustable indicator with the constants of the folder's
// "KEL.PLT" (or the defaults), and the rating of each displayed day (window days 20 to
// 165), with the exchange holidays of a parameter file.
//
// kel builds the parameters of an analysis itself (the folder as its data path, the
// holidays of the file given) and passes them on: it never touches the program state of
// the library (program_settings.h), so any number of analyses may run at once.
#pragma once

#include "common/files/system_parameters.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/rating.h"
#include "timing/series/workspace.h"
#include "tools/kel/kel_history.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr float analysis_chart_unit = 18.0f;
constexpr int rated_days = window_slots - first_shown_slot;  // 146

struct AnalysisOptions {
    std::string data_folder;
    int16_t end_date = 0;
    int index = 2;              // 0 NYSE Composite, 1 S&P 500, 2 DJIA
    std::string sysparms;       // parameter file with the holidays; empty: none
};

struct Analysis {
    int load_result = 0;
    int days_with_data = 0;  // of the 346 loaded: the slots the load filled with a day, not a filler
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::array<DayRating, rated_days> ratings{};  // window days 20 to 165
};

// What an analysis of a folder works with: the parameters (the parameter file's, when
// one is given, else a default-made record, so no holidays; its data_path the folder's
// host path with a backslash) and the constants of the folder's "KEL.PLT" (or the
// defaults).
struct AnalysisInputs {
    SystemParameters parameters;
    IndicatorConstants constants;
};

// Reads a parameter file whole.  false with error set when it cannot be opened or is too
// short to hold a holiday table.
bool read_parameter_file(const std::string& path, SystemParameters* parameters, std::string* error);

// What every analysis of a folder starts with.  false with error set when the folder or
// the parameter file cannot be used.
bool prepare_analysis(const AnalysisOptions& options, AnalysisInputs* inputs, std::string* error);

// What a command that rates many windows of one history starts with (kel backtest, kel
// tomorrow): the inputs of prepare_analysis, and the folder's history read once,
// read-only, so that the file is left exactly as it was however far the dates reach.
// false with error set when the folder or the parameter file cannot be used, or the
// folder holds no KEL.HST.
bool open_rated_history(const AnalysisOptions& options, AnalysisInputs* inputs, HistoryImageFile* image,
                        std::string* error);

// The rating of a loaded window's last day (window slot 165), as kel backtest and kel
// tomorrow rate their end dates: the part of the analysis the rules read, and rate_day.
// The rating is the one the whole analysis gives (analyse_for_rating's promise): no
// rule reads the charted index's series or an indicator's constants.  The one place
// those two run the engine on a window.
void rate_window_end(Workspace& ws, DayRating* rating);

// The whole analysis.  false with error set when the folder or the parameter file
// cannot be used; a load that gives a negative result is no error here (its result is
// in load_result and nothing is analysed).
bool run_analysis(const AnalysisOptions& options, Analysis* out, std::string* error);

// The analysis as one JSON object (see kel analyse --help), or the window series as CSV
// columns.  false when a value is no finite number (it is written as null).
bool write_analysis_json(const Analysis& a, int16_t end_date, std::FILE* out, std::string* error);
bool write_window_csv(const Analysis& a, std::FILE* out, std::string* error);

// The ratings of the last `days` displayed days, as the screen shows them; with texts,
// under each day the text of every rule that fired (RuleText, kel_rules.h).
struct RuleText;
void write_rating_table(const Analysis& a, int days, std::FILE* out, const std::vector<RuleText>* texts = nullptr);

// The window slot of the last displayed day with data (the rating table's last row), or
// -1 when no displayed day holds data.
int last_rated_slot(const Analysis& a);

// That day in one line, for a daily job: "MM/DD/YYYY: up U, down D, TREND, rules M M ..."
// (the rules' explanation messages; 120 when none fired).
void write_rating_summary(const Analysis& a, int j, std::FILE* out);
