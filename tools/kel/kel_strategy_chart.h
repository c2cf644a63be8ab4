// The picture of a strategy run, drawn through cairo: the strategy's and buy-and-hold's
// equity on a log scale with the spells in the market shaded, the strategy's drawdown in
// a panel beneath, a date axis in years or months, a legend, and a title with the index,
// the period and the thresholds.
//
// One drawing serves every format.  It is laid out for a page of 1200 units across:
// a PNG is 1200 x 800 pixels, an SVG 1200 x 800 points, and a PDF one A4 page across
// (841.89 x 595.28 points), its drawing 1200 x 848.5 units scaled to the page.
#pragma once

#include "tools/kel/kel_strategy.h"

#include <string>

enum class ChartFormat { png, svg, pdf };

constexpr int chart_png_width = 1200, chart_png_height = 800;

// The format a file name asks for by its extension (.png, .svg, .pdf, in any case);
// false for any other name.
bool chart_format_of(const std::string& path, ChartFormat* format);

// Draws the run into path in the format its extension names.  false with error set when
// the file cannot be written.
bool draw_strategy_chart(const StrategyResult& r, const StrategyOptions& o, const std::string& index_title,
                         const std::string& path, std::string* error);
