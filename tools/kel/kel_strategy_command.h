// kel backtest --strategy: its options, its help and its run.  kel backtest parses the
// command line with its own options and these together, checks its own, and hands over
// here when --strategy is given.
#pragma once

#include "tools/kel/kel_arguments.h"
#include "tools/kel/kel_backtest.h"

#include <functional>
#include <string>
#include <vector>

// The options only --strategy takes (--strategy among them).
std::vector<OptionRule> strategy_option_rules();

// The first of those options that args holds, for kel backtest without --strategy to
// refuse; empty when none.
std::string strategy_option_given(const ParsedArguments& args);

// The part of kel backtest --help on --strategy.
extern const char* const strategy_help;

// Runs the ratings over the period of options (folder, dates, index, holidays and jobs
// already checked) and the strategy on them, and writes what args asks for.  Returns the
// exit status: 0 done, 1 the work could not be done, 2 a wrong command line.
int run_strategy_command(const ParsedArguments& args, BacktestOptions options,
                         const std::function<void(long done, long total)>& progress);
