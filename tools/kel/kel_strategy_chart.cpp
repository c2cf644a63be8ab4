/*
 * Turns a finished strategy run into a picture file through cairo. The public entry settles the
 * format from the file name, refuses an empty run, and hands over to a function that makes the
 * matching surface; one drawing routine then serves the PNG, SVG and PDF alike. That routine works
 * downwards: the wrapped rules line places the legend, the legend places the panels, and the
 * panels fix the scales that turn dates, equity and drawdown into coordinates. Layers are painted
 * back to front, from the shaded spells through the grid and drawdown to the curves, labels and
 * frames. The cairo context carries the current font, colour and path between steps, so the order
 * of calls matters throughout.
 */
#include "tools/kel/kel_strategy_chart.h"

#include "tools/kel/kel_dates.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double a4_long_pt = 841.89, a4_short_pt = 595.28;
constexpr double layout_width = 1200;
const char* const font = "DejaVu Sans";

// Channels run from 0 to 1 as cairo takes them; an alpha below 1 lets what was painted earlier
// show through.
struct Colour {
    double r, g, b, a;
};
constexpr Colour ink{0.13, 0.13, 0.15, 1};
constexpr Colour faint_ink{0.38, 0.38, 0.42, 1};
constexpr Colour grid_line{0.87, 0.87, 0.89, 1};
constexpr Colour frame{0.55, 0.55, 0.58, 1};
constexpr Colour strategy_line{0.10, 0.30, 0.62, 1};
constexpr Colour holding_line{0.87, 0.50, 0.13, 1};
constexpr Colour long_shade{0.24, 0.63, 0.35, 0.16};
constexpr Colour short_shade{0.50, 0.36, 0.78, 0.15};
constexpr Colour drawdown_fill{0.76, 0.22, 0.17, 0.30};
constexpr Colour drawdown_line{0.66, 0.18, 0.13, 1};
constexpr Colour warning{0.72, 0.10, 0.08, 1};

const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void set(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Sets the font that text_width measures with and show draws with, so call it before either of
// them.
void text_font(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Takes the advance rather than the inked width, so leading and trailing spaces count; the
// separator between the rules relies on that.
double text_width(cairo_t* cr, const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

// Text whose baseline starts at x, y; align 0 left, 0.5 centred, 1 right.
void show(cairo_t* cr, const std::string& s, double x, double y, double align = 0) {
    // With align 1 the text starts a full width left of x and so ends there; with 0.5 it starts
    // half a width left.
    cairo_move_to(cr, x - align * text_width(cr, s), y);
    cairo_show_text(cr, s.c_str());
}

// The format must consume exactly one double; a result longer than 47 characters is cut short.
std::string format(const char* f, double v) {
    char text[48];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces.
double nice_step(double span, double parts) {
    // The span must be above zero for the logarithm. The smallest candidate not below the raw step
    // wins, so there are at most about `parts` pieces: a span of 0.9 in 6 parts gives raw 0.15,
    // power 0.1 and a step of 0.2. The candidate 2.5 also counts, so raw 0.23 gives 0.25.
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// Counts the decimals needed to write the step exactly, six at most: 0.25 becomes 2.5, then 25,
// which is whole, so the answer is 2. The tolerance absorbs binary rounding.
int decimals_for(double step) {
    int d = 0;
    while (d < 6 && std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-9) ++d;
    return d;
}

// The equity ticks of a log axis from lo to hi: even steps when the range is narrow
// (where a log scale looks nearly even anyway), 1-2-5 steps per decade when it is wide.
std::vector<double> equity_ticks(double lo, double hi) {
    // Needs 0 < lo < hi. From 0.85 to 1.7 the ratio is 2, so the step is 0.2 and the ticks are
    // 1.0, 1.2, 1.4 and 1.6; from 0.4 to 30 they are 0.5, 1, 2, 5, 10 and 20.
    std::vector<double> ticks;
    if (hi / lo < 4) {
        const double step = nice_step(hi - lo, 6);
        // Starts at the first multiple of the step inside the range; the small allowance keeps a
        // last tick that repeated adding has pushed a hair above hi.
        for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) ticks.push_back(v);
        return ticks;
    }
    // The decades are rounded outwards so that none is missed; the test against lo and hi then
    // drops the values outside the range.
    for (int e = static_cast<int>(std::floor(std::log10(lo))); e <= static_cast<int>(std::ceil(std::log10(hi))); ++e)
        for (const double m : {1.0, 2.0, 5.0}) {
            const double v = m * std::pow(10.0, e);
            if (v >= lo && v <= hi) ticks.push_back(v);
        }
    // More than ten labels would crowd the axis, so just the powers of ten stay. The logarithm is
    // compared with a tolerance because it need not come out whole.
    if (ticks.size() > 10) {
        std::vector<double> decades;
        for (double v : ticks)
            if (std::fabs(std::log10(v) - std::round(std::log10(v))) < 1e-9) decades.push_back(v);
        ticks = decades;
    }
    return ticks;
}

// A tick's value with the decimals its step needs (two at least below 10 on an even
// axis, so that 1.10 reads as an equity); on a 1-2-5 axis just the value: 0.5, 1, 20.
std::string equity_label(double v, double step, bool even) {
    // On an even axis with step 0.2, 1.2 needs one decimal but gets two and reads 1.20, while 20
    // with step 5 stays 20. The step is ignored when even is false.
    const int d = even ? std::max(decimals_for(step), v < 10 ? 2 : 0) : decimals_for(v);
    char f[16];
    // Builds the format itself first: two decimals give "%.2f", which then formats the value.
    std::snprintf(f, sizeof f, "%%.%df", std::min(d, 4));
    return format(f, v);
}

// The day is a day number, the same count the rows use, so x_of can place it directly.
struct DateTick {
    int16_t day;
    std::string label, year;  // year: shown beneath the label where a year starts, or at the first tick
};

int16_t first_of_month(int year, int month) {
    int16_t d = 0;
    day_of_date(year, month, 1, &d);
    return d;
}

// Ticks at the starts of years when the period is long, of months when it is short.
std::vector<DateTick> date_ticks(int16_t first, int16_t last) {
    std::vector<DateTick> ticks;
    int y0 = 0, m0 = 0, d0 = 0, y1 = 0, m1 = 0, d1 = 0;
    date_of_day(first, &y0, &m0, &d0);
    date_of_day(last, &y1, &m1, &d1);
    const double years = (last - first) / 365.25;
    // Takes the first step that leaves at most 12 intervals: 30 years give 30, 15, then 6, so the
    // step is 5 and the ticks fall on years divisible by 5.
    if (years > 4) {
        int step = 1;
        for (const int s : {1, 2, 5, 10, 20}) {
            step = s;
            if (years / s <= 12) break;
        }
        // January 1 of the first year cannot lie after the first row, so the search begins with
        // the following year.
        for (int y = y0 + 1; y <= y1; ++y)
            if (y % step == 0) ticks.push_back({first_of_month(y, 1), std::to_string(y), ""});
        return ticks;
    }
    // The day of the month is ignored, and the division below is whole: 30 months give 30, 15,
    // then 10, so ticks come every 3 months.
    const int months = (y1 - y0) * 12 + (m1 - m0);
    int step = 1;
    for (const int s : {1, 2, 3, 6}) {
        step = s;
        if (months / s <= 12) break;
    }
    bool first_tick = true;
    for (int y = y0; y <= y1; ++y)
        for (int m = 1; m <= 12; ++m) {
            // Counting from January keeps the ticks on the same months each year: a step of 3
            // gives Jan, Apr, Jul and Oct.
            if ((m - 1) % step != 0) continue;
            const int16_t day = first_of_month(y, m);
            // Drops month starts outside the run; a run that contains no first of a month
            // therefore gets no date ticks.
            if (day < first || day > last) continue;
            ticks.push_back({day, month_names[m - 1], m == 1 || first_tick ? std::to_string(y) : ""});
            first_tick = false;
        }
    return ticks;
}

// A number with a true minus sign, as type sets it.
std::string typeset(std::string s) {
    // Replaces just a leading hyphen; a plus sign or an empty string passes unchanged.
    if (!s.empty() && s[0] == '-') s = "\u2212" + s.substr(1);
    return s;
}

// A NaN figure becomes a lone dash without the percent sign; 12.34 becomes "+12.3 %".
std::string signed_percent(double v, const char* f = "%+.1f") {
    return std::isnan(v) ? "\u2013" : typeset(format(f, v)) + " %";
}

// Draws the whole chart in units of the given width and height. The rows must not be empty, since
// the first and last are read at once; the caller checks this. Errors are not reported here but
// stay in the context, where draw_to finds them.
void draw(cairo_t* cr, double width, double height, const StrategyResult& r, const StrategyOptions& o,
          const std::string& index_title) {
    const std::vector<StrategyRow>& rows = r.rows;
    // The page needs a background of its own: a new RGB24 image is black, and the vector pages
    // start out transparent.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // [Title, subtitle, legend]
    const double left = 88, right = width - 92;
    set(cr, ink);
    text_font(cr, 23, true);
    show(cr, index_title + ": timing strategy on the expert ratings, " + us_date(rows.front().date) + " to " +
                 us_date(rows.back().date),
         left, 38);
    // The rules, as pieces set one after the other and wrapped between pieces.
    struct Piece {
        std::string text;
        bool warn;
    };
    // Completes the sentence below as "out short after" or "out to cash after".
    const std::string out = o.go_short ? "short" : "to cash";
    const Piece pieces[] = {
        {"In after up ≥ " + std::to_string(o.enter) + ", out " + out + " after down ≥ " + std::to_string(o.exit), false},
        o.same_close ? Piece{"traded at the rating day's own close: LOOKS AHEAD", true}
                     : Piece{"traded at the next day's close", false},
        {option_number(o.cost_bps) + " bps a change", false},
        {"cash " + option_number(o.cash_rate) + " % a year", false},
        {strategy_basis_text(o), false},
    };
    const std::string separator = "  ·  ";
    double x = left, line_y = 64;
    for (size_t k = 0; k < std::size(pieces); ++k) {
        text_font(cr, 14.5, pieces[k].warn);
        // Measured in the piece's own weight, because the bold warning is wider than plain text;
        // the font then goes back to plain to measure and draw the separator.
        const double w = text_width(cr, pieces[k].text);
        text_font(cr, 14.5);
        // When the separator and the piece do not fit together, the piece starts a new line and
        // the separator is dropped. The first piece is never moved.
        if (k > 0 && x + text_width(cr, separator) + w > width - 30) {
            x = left;
            line_y += 20;
        } else if (k > 0) {
            set(cr, faint_ink);
            show(cr, separator, x, line_y);
            x += text_width(cr, separator);
        }
        text_font(cr, 14.5, pieces[k].warn);
        set(cr, pieces[k].warn ? warning : faint_ink);
        show(cr, pieces[k].text, x, line_y);
        x += w;
    }

    // The legend: a line or swatch, its name and the side's total return, wrapped as the
    // rules are.
    text_font(cr, 14.5);
    x = left;
    // Hangs below the last line of rules, however many lines the wrapping made.
    double legend_y = line_y + 28;
    // The test for x > left stops a name too wide for any line from leaving an empty row above
    // itself. The 38 units are a 30-unit key and an 8-unit gap.
    const auto room_for = [&](const std::string& name) {
        if (x > left && x + 38 + text_width(cr, name) > width - 30) {
            x = left;
            legend_y += 22;
        }
    };
    const auto line_key = [&](const Colour& c, double line_width, const std::string& name) {
        room_for(name);
        set(cr, c);
        cairo_set_line_width(cr, line_width);
        cairo_move_to(cr, x, legend_y - 5);
        cairo_line_to(cr, x + 30, legend_y - 5);
        cairo_stroke(cr);
        set(cr, ink);
        show(cr, name, x + 38, legend_y);
        // Moves past the key and its name, plus 34 units before the next entry; room_for judges
        // the next name from here.
        x += 38 + text_width(cr, name) + 34;
    };
    const auto box_key = [&](const Colour& c, const std::string& name) {
        room_for(name);
        set(cr, c);
        cairo_rectangle(cr, x, legend_y - 13, 30, 14);
        cairo_fill(cr);
        set(cr, ink);
        show(cr, name, x + 38, legend_y);
        x += 38 + text_width(cr, name) + 34;
    };
    line_key(strategy_line, 2.6,
             "strategy " + signed_percent(r.strategy.total_return) + " (CAGR " + signed_percent(r.strategy.cagr) + ")");
    line_key(holding_line, 2.0, "buy-and-hold " + signed_percent(r.buy_and_hold.total_return) + " (CAGR " +
                                    signed_percent(r.buy_and_hold.cagr) + ")");
    box_key(long_shade, "invested");
    if (o.go_short) box_key(short_shade, "short");
    box_key(drawdown_fill, "strategy drawdown");

    // [Panels]
    const double top = legend_y + 20, axis_room = 54;
    const double bottom = height - axis_room;
    // The lower quarter goes to the drawdown; the equity panel gets the rest less a gap of 26
    // units.
    const double drawdown_height = (bottom - top) * 0.25;
    const double drawdown_top = bottom - drawdown_height;
    const double equity_bottom = drawdown_top - 26;
    const int16_t first = rows.front().date, last = rows.back().date;
    // At least one day, so that a run with a single date does not divide by zero.
    const double span = std::max(1, last - first);
    const auto x_of = [&](int16_t day) { return left + (right - left) * (day - first) / span; };

    // The range covers both curves because they share one axis.
    double lo = rows.front().strategy, hi = lo;
    for (const StrategyRow& row : rows) {
        lo = std::min({lo, row.strategy, row.buy_and_hold});
        hi = std::max({hi, row.strategy, row.buy_and_hold});
    }
    // A logarithm needs a positive value, and a short position can bring equity to zero or below;
    // y_of applies the same floor to the points it places.
    lo = std::max(lo, 1e-6);
    if (hi < lo * 1.04) {
        // A nearly flat run still gets an axis of a few percent, centred on it.
        const double centre = std::sqrt(lo * hi);
        lo = centre / 1.02;
        hi = centre * 1.02;
    }
    // Adds 5 percent of the logarithmic height at each end, so the curves do not touch the frame.
    const double pad = (std::log(hi) - std::log(lo)) * 0.05;
    const double log_lo = std::log(lo) - pad, log_hi = std::log(hi) + pad;
    const auto y_of = [&](double equity) {
        // Cairo's y grows downwards, so a higher equity is subtracted further from the panel's
        // bottom.
        return equity_bottom - (equity_bottom - top) * (std::log(std::max(equity, 1e-6)) - log_lo) / (log_hi - log_lo);
    };
    double worst = 0;
    for (const StrategyRow& row : rows) worst = std::min(worst, row.drawdown);
    // A depth below 1 percent counts as 1, which keeps the step and the floor away from zero. A
    // worst of -18 gives raw 6 and a step of 10.
    const double dd_step = nice_step(std::max(-worst, 1.0), 3);
    // The 0.15 leaves at least 15 percent of a step beneath the deepest point: with step 10, -18
    // gives a floor of -20, but -19 gives 2.05 steps, rounded up to -30.
    const double dd_floor = -std::ceil(std::max(-worst, 1.0) / dd_step + 0.15) * dd_step;
    // Both values are zero or negative, so their quotient runs from 0 at the panel's top to 1 at
    // the floor.
    const auto dd_y = [&](double dd) { return drawdown_top + drawdown_height * dd / dd_floor; };

    // The spells in the market, shaded behind the curves.
    for (size_t t = 1; t < rows.size();) {
        const int p = rows[t].position;
        // The row at t matches its own position, so end passes t and the outer loop always moves
        // on.
        size_t end = t;
        while (end < rows.size() && rows[end].position == p) ++end;
        if (p != 0) {
            set(cr, p > 0 ? long_shade : short_shade);
            // A row's position earns from the close before it to its own close, so the shade
            // starts one row earlier. With positions 0, 0, 1, 1, 0 it runs from row 1 to row 3,
            // and neighbouring spells meet without a gap.
            const double x0 = x_of(rows[t - 1].date), x1 = x_of(rows[end - 1].date);
            cairo_rectangle(cr, x0, top, x1 - x0, equity_bottom - top);
            cairo_fill(cr);
        }
        t = end;
    }

    // Grid lines and the date axis.
    const std::vector<DateTick> dates = date_ticks(first, last);
    text_font(cr, 13.5);
    cairo_set_line_width(cr, 1);
    for (const DateTick& tick : dates) {
        // A line one unit wide centred on a half coordinate fills exactly one pixel column in the
        // PNG instead of blurring over two.
        const double tx = std::round(x_of(tick.day)) + 0.5;
        set(cr, grid_line);
        cairo_move_to(cr, tx, top);
        cairo_line_to(cr, tx, equity_bottom);
        // A second move_to leaves the gap between the panels empty, though both pieces share one
        // stroke.
        cairo_move_to(cr, tx, drawdown_top);
        cairo_line_to(cr, tx, bottom);
        cairo_stroke(cr);
        set(cr, frame);
        cairo_move_to(cr, tx, bottom);
        cairo_line_to(cr, tx, bottom + 5);
        cairo_stroke(cr);
        set(cr, ink);
        show(cr, tick.label, tx, bottom + 21, 0.5);
        if (!tick.year.empty()) {
            set(cr, faint_ink);
            show(cr, tick.year, tx, bottom + 39, 0.5);
        }
    }

    // Uses the padded range, turned back from logarithms, so ticks may also fall in the margins.
    const std::vector<double> ticks = equity_ticks(std::exp(log_lo), std::exp(log_hi));
    // Has to agree with the test inside equity_ticks, or the labels would get the wrong number of
    // decimals.
    const bool even = std::exp(log_hi - log_lo) < 4;  // as equity_ticks chooses
    // Means something on an even axis only; with fewer than two ticks there is no difference to
    // take, so 1 stands in.
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    for (double v : ticks) {
        // The starting equity of 1 gets the darker line; it is matched with a tolerance because
        // the ticks come from repeated adding.
        const double ty = std::round(y_of(v)) + 0.5;
        set(cr, std::fabs(v - 1) < 1e-9 ? frame : grid_line);
        cairo_move_to(cr, left, ty);
        cairo_line_to(cr, right, ty);
        cairo_stroke(cr);
        set(cr, ink);
        show(cr, equity_label(v, step, even), left - 8, ty + 5, 1);
    }
    // The allowance keeps the tick at the floor itself despite rounding in the subtractions.
    for (double v = 0; v >= dd_floor - 1e-9; v -= dd_step) {
        const double ty = std::round(dd_y(v)) + 0.5;
        set(cr, v == 0 ? frame : grid_line);
        cairo_move_to(cr, left, ty);
        cairo_line_to(cr, right, ty);
        cairo_stroke(cr);
        set(cr, ink);
        char f[16];
        // Percent signs are halved twice, here and in format: with a step of 2.5 this yields
        // "%+.1f %%", which prints -2.5 as "-2.5 %" before typeset changes the sign. Zero gets no
        // plus sign.
        std::snprintf(f, sizeof f, v == 0 ? "%%.0f %%%%" : "%%+.%df %%%%", std::min(decimals_for(dd_step), 2));
        show(cr, typeset(format(f, v)), left - 8, ty + 5, 1);
    }

    // Axis names, turned along the left edge.
    text_font(cr, 13.5);
    set(cr, faint_ink);
    // Turned by a quarter, the text runs upwards, so it starts half its width below the centre.
    // Saving and restoring keeps the rotation from reaching later drawing.
    const auto side_label = [&](const std::string& s, double y_centre) {
        cairo_save(cr);
        cairo_move_to(cr, 22, y_centre + text_width(cr, s) / 2);
        cairo_rotate(cr, -M_PI / 2);
        cairo_show_text(cr, s.c_str());
        cairo_restore(cr);
    };
    side_label("equity, log scale (start = 1.00)", (top + equity_bottom) / 2);
    side_label("drawdown", drawdown_top + drawdown_height / 2);

    // The drawdown: an area from 0 down to the curve, and its deepest point named.
    cairo_move_to(cr, x_of(first), dd_y(0));
    for (const StrategyRow& row : rows) cairo_line_to(cr, x_of(row.date), dd_y(row.drawdown));
    cairo_line_to(cr, x_of(last), dd_y(0));
    cairo_close_path(cr);
    set(cr, drawdown_fill);
    cairo_fill(cr);
    // The curve is traced again without the closing edges, since stroking the filled area would
    // also outline the zero line and both sides.
    cairo_move_to(cr, x_of(first), dd_y(rows.front().drawdown));
    for (const StrategyRow& row : rows) cairo_line_to(cr, x_of(row.date), dd_y(row.drawdown));
    set(cr, drawdown_line);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    const Drawdown& deepest = r.strategy.max_drawdown;
    // Without any drawdown there is no trough to mark. The dot and label keep the colour set for
    // the line above.
    if (deepest.percent < 0) {
        const double tx = x_of(deepest.trough), ty = dd_y(deepest.percent);
        cairo_arc(cr, tx, ty, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        text_font(cr, 13.5, true);
        const std::string label = "max " + signed_percent(deepest.percent) + " on " + us_date(deepest.trough);
        // The label moves to the left of the dot when it would run past the panel's right edge.
        const bool to_left = tx + 12 + text_width(cr, label) > right;
        // The limit keeps the label above the panel's bottom when the trough lies close to it.
        show(cr, label, to_left ? tx - 10 : tx + 10, std::min(ty + 5, bottom - 6), to_left ? 1 : 0);
    }

    // The two curves, buy-and-hold beneath the strategy.
    const auto curve = [&](double StrategyRow::*side, const Colour& c, double line_width) {
        cairo_move_to(cr, x_of(first), y_of(rows.front().*side));
        for (const StrategyRow& row : rows) cairo_line_to(cr, x_of(row.date), y_of(row.*side));
        set(cr, c);
        cairo_set_line_width(cr, line_width);
        cairo_stroke(cr);
    };
    curve(&StrategyRow::buy_and_hold, holding_line, 1.8);
    curve(&StrategyRow::strategy, strategy_line, 2.4);

    // The last values beside the curves' ends, kept apart.
    text_font(cr, 13.5, true);
    double ys = y_of(rows.back().strategy) + 5, yh = y_of(rows.back().buy_and_hold) + 5;
    // Baselines closer than 16 units are spread to exactly 16 about their middle: 100 and 106
    // become 95 and 111. The higher curve keeps the upper label, and on a tie the strategy takes
    // it.
    if (std::fabs(ys - yh) < 16) {
        const double mid = (ys + yh) / 2;
        ys = ys <= yh ? mid - 8 : mid + 8;
        // By now ys has already moved, so its side of the middle tells where yh belongs.
        yh = ys <= mid ? mid + 8 : mid - 8;
    }
    set(cr, strategy_line);
    // The step of 0.01 asks for two decimals, whatever the axis itself uses.
    show(cr, equity_label(rows.back().strategy, 0.01, true), right + 8, ys);
    set(cr, holding_line);
    show(cr, equity_label(rows.back().buy_and_hold, 0.01, true), right + 8, yh);

    // Frames of the two panels.
    set(cr, frame);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, equity_bottom - top - 1);
    cairo_rectangle(cr, left + 0.5, drawdown_top + 0.5, right - left - 1, drawdown_height - 1);
    cairo_stroke(cr);
}

// Ends a vector file and releases both the context and the surface, so the caller must not use
// either afterwards.
bool finished(cairo_surface_t* surface, cairo_t* cr, const std::string& path, std::string* error) {
    // Read before the context is destroyed, and preferred below as the earlier cause.
    const cairo_status_t drawing = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out what is still pending, so a failed write may show in the surface's
    // status only after this call.
    cairo_surface_finish(surface);
    const cairo_status_t status = drawing != CAIRO_STATUS_SUCCESS ? drawing : cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *error = path + " could not be written (" + cairo_status_to_string(status) + ")";
    return false;
}

}  // namespace

bool chart_format_of(const std::string& path, ChartFormat* format) {
    const size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder, as in "run.d/chart", so the
    // file has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for bytes beyond
    // ASCII; hence the cast to unsigned char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (dot == 0 || path[dot - 1] == '/') return false;  // ".png" alone names no file
    if (extension == "png") *format = ChartFormat::png;
    else if (extension == "svg") *format = ChartFormat::svg;
    else if (extension == "pdf") *format = ChartFormat::pdf;
    else return false;
    return true;
}

namespace {

// Expects a format already checked and rows that are not empty. Every branch releases its surface
// and context, and sets error when it returns false.
bool draw_to(ChartFormat format, const StrategyResult& r, const StrategyOptions& o, const std::string& index_title,
             const std::string& path, std::string* error) {
    if (format == ChartFormat::png) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, chart_png_width, chart_png_height);
        cairo_t* cr = cairo_create(surface);
        draw(cr, chart_png_width, chart_png_height, r, o, index_title);
        cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        // The PNG is drawn in memory and reaches the file only here, so a failed drawing leaves
        // the path untouched.
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
        if (status == CAIRO_STATUS_SUCCESS) return true;
        *error = path + " could not be written (" + cairo_status_to_string(status) + ")";
        return false;
    }
    if (format == ChartFormat::svg) {
        cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), chart_png_width, chart_png_height);
        cairo_t* cr = cairo_create(surface);
        draw(cr, chart_png_width, chart_png_height, r, o, index_title);
        return finished(surface, cr, path, error);
    }
    // An A4 page across; the drawing keeps its 1200 units of width and takes the page's shape.
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), a4_long_pt, a4_short_pt);
    const std::string title = index_title + ": timing strategy on the expert ratings";
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "kel backtest --strategy");
    cairo_t* cr = cairo_create(surface);
    // The height is divided by the same scale, so that after scaling the drawing fills the page
    // exactly and fonts and margins keep their proportions.
    const double scale = a4_long_pt / layout_width;
    cairo_scale(cr, scale, scale);
    draw(cr, layout_width, a4_short_pt / scale, r, o, index_title);
    return finished(surface, cr, path, error);
}

}  // namespace

// The checks on name and rows come before any surface exists, so a refused call creates no file.
// The error pointer must be valid, as every failure writes through it.
bool draw_strategy_chart(const StrategyResult& r, const StrategyOptions& o, const std::string& index_title,
                         const std::string& path, std::string* error) {
    ChartFormat format = ChartFormat::png;
    if (!chart_format_of(path, &format)) {
        *error = path + ": a chart is a .png, .svg or .pdf file";
        return false;
    }
    if (r.rows.empty()) {
        *error = "no days to draw";
        return false;
    }
    // The result is held back so that the caches are released after failure as well as success. By
    // then draw_to has destroyed its own cairo objects, which the reset requires; no others may be
    // alive in the process.
    const bool drawn = draw_to(format, r, o, index_title, path, error);
    // The font lookup keeps caches for the life of the process, which the leak checker
    // would take for leaks of ours; a chart is drawn once, so they are given back at once.
    cairo_debug_reset_static_data();
    // Comes after cairo's reset because cairo's cached fonts refer to fontconfig data, which has
    // to be let go before the library shuts down.
    FcFini();
    return drawn;
}
