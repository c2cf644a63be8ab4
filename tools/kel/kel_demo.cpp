#include "tools/kel/kel_demo.h"

#include "tools/kel/kel_dates.h"
#include "common/files/exchange_holidays.h"
#include "tools/kel/kel_history.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// -- Random numbers ----------------------------------------------------------------

// xoshiro256** seeded through splitmix64: small, fast, and the same everywhere.
struct Random {
    uint64_t s[4];

    explicit Random(uint64_t seed) {
        for (uint64_t& word : s) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t next() {
        const uint64_t result = rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Close to a standard normal: the sum of twelve uniforms, less six (bounded at 6).
    double normal() {
        double sum = 0;
        for (int k = 0; k < 12; ++k) sum += uniform();
        return sum - 6.0;
    }
};

// -- Eras --------------------------------------------------------------------------

struct Knot {
    int year, month;
    double value;
};

// A piecewise linear path through dated knots (held flat outside them).
template <size_t N>
double along(const std::array<Knot, N>& knots, int16_t day) {
    const auto day_of = [](const Knot& k) {
        int16_t d = 0;
        day_of_date(k.year, k.month, 1, &d);
        return static_cast<double>(d);
    };
    if (day <= day_of(knots.front())) return knots.front().value;
    for (size_t k = 1; k < N; ++k) {
        const double a = day_of(knots[k - 1]), b = day_of(knots[k]);
        if (day <= b) return knots[k - 1].value + (knots[k].value - knots[k - 1].value) * ((day - a) / (b - a));
    }
    return knots.back().value;
}

// Where a DJIA-like index stood in each era (rounded levels), and a gentle path beyond.
// Kept well below 131 072 points, above which a single-precision price no longer keeps
// every hundredth.
constexpr std::array<Knot, 26> index_path = {{
    {1975, 1, 700},    {1976, 6, 980},    {1978, 3, 760},    {1980, 1, 840},    {1982, 7, 810},
    {1983, 6, 1220},   {1985, 1, 1250},   {1987, 8, 2600},   {1988, 1, 1950},   {1990, 6, 2900},
    {1991, 1, 2600},   {1995, 1, 3900},   {1998, 1, 7900},   {2000, 1, 11300},  {2002, 10, 7800},
    {2007, 10, 13900}, {2009, 3, 7000},   {2013, 1, 13500},  {2016, 1, 16500},  {2018, 1, 25000},
    {2020, 3, 21500},  {2022, 1, 36000},  {2023, 1, 33000},  {2025, 1, 42500},  {2045, 1, 68000},
    {2069, 9, 96000},
}};

// NYSE issues traded, and the share that closes unchanged (high while prices moved in
// fractions, low once they moved in cents).
constexpr std::array<Knot, 8> issues_path = {{
    {1975, 1, 1850}, {1980, 1, 1900}, {1990, 1, 2150}, {2000, 1, 3300},
    {2005, 1, 3500}, {2010, 1, 3150}, {2020, 1, 3100}, {2069, 1, 3000},
}};
constexpr std::array<Knot, 5> unchanged_path = {{
    {1975, 1, 0.20}, {1990, 1, 0.17}, {2000, 12, 0.14}, {2001, 3, 0.04}, {2069, 1, 0.03},
}};

// Daily NYSE volume, thousands of shares.
constexpr std::array<Knot, 13> volume_path = {{
    {1975, 1, 18000},    {1980, 1, 45000},    {1985, 1, 110000},   {1990, 1, 160000},  {1995, 1, 350000},
    {2000, 1, 1000000},  {2005, 1, 1600000},  {2008, 10, 2600000}, {2010, 1, 1800000}, {2015, 1, 1000000},
    {2020, 1, 1300000},  {2025, 1, 1000000},  {2069, 1, 1200000},
}};

// The NYSE Composite and the S&P 500 as fractions of the DJIA-like index.  The NYSE
// Composite was put on a new base of 5000 at the start of 2003.
double nyse_ratio(int16_t day) {
    constexpr auto rebase = static_cast<int16_t>(day_count_of(2003, 1, 9));
    constexpr std::array<Knot, 2> before = {{{1975, 1, 0.078}, {2002, 12, 0.056}}};
    constexpr std::array<Knot, 2> after = {{{2003, 1, 0.60}, {2025, 1, 0.45}}};
    return day < rebase ? along(before, day) : along(after, day);
}
constexpr double sp_ratio = 0.125;

// -- Regimes -----------------------------------------------------------------------

struct Regime {
    double drift;      // daily, on top of the era's own growth
    double sigma;      // daily volatility of the index
    double stay;       // chance of staying in the regime another day
};
constexpr Regime regimes[4] = {
    {+0.00040, 0.0075, 0.995},  // trending up
    {0.0, 0.0090, 0.990},       // choppy
    {-0.00090, 0.0125, 0.988},  // falling
    {-0.00120, 0.0240, 0.940},  // volatile
};
// Where a regime goes when it ends.
constexpr double next_regime[4][4] = {
    {0.0, 0.60, 0.30, 0.10},
    {0.55, 0.0, 0.35, 0.10},
    {0.40, 0.35, 0.0, 0.25},
    {0.45, 0.30, 0.25, 0.0},
};

double clamp(double x, double low, double high) { return std::min(std::max(x, low), high); }
// A smooth step from -1 to 1.
double squash(double x) { return x / (1.0 + std::fabs(x)); }
// A price as the file keeps it, in whole hundredths.
float price_of(double x) { return static_cast<float>(std::floor(x * 100.0 + 0.5) / 100.0); }
int32_t whole(double x) { return static_cast<int32_t>(std::floor(x + 0.5)); }

// The exchange holidays of each year, worked out when the year is first asked about.
struct YearHolidays {
    std::map<int, std::vector<int16_t>> years;
    bool holiday(int16_t day) {
        int y = 0, m = 0, d = 0;
        date_of_day(day, &y, &m, &d);
        auto it = years.find(y);
        if (it == years.end()) it = years.emplace(y, exchange_holidays(y)).first;
        return std::find(it->second.begin(), it->second.end(), day) != it->second.end();
    }
    bool trading_day(int16_t day) { return !is_weekend(day) && !holiday(day); }
};

constexpr int year_days = 252;  // trading days in the 52-week extremes

}  // namespace

bool demo_trading_day(int16_t day) { return YearHolidays{}.trading_day(day); }

std::vector<std::pair<int16_t, DayRecord>> synthetic_history(int16_t from, int16_t to, uint64_t seed) {
    std::vector<std::pair<int16_t, DayRecord>> out;
    int16_t start = 0;
    day_of_date(1975, 1, 2, &start);
    Random random(seed);
    int regime = 0;
    double close = along(index_path, start);
    double anchor_before = close;
    double variance = 1.0, shock_before = 0.0;
    double nyse_drift = 0.0, sp_drift = 0.0;
    std::array<double, year_days> closes{};
    int filled = 0;
    YearHolidays holidays;

    for (int32_t d = start; d <= to; ++d) {
        const auto day = static_cast<int16_t>(d);
        if (!holidays.trading_day(day)) continue;

        // The regime of the day and the volatility that clusters within it.
        if (random.uniform() > regimes[regime].stay) {
            const double pick = random.uniform();
            double sum = 0;
            int chosen = regime;
            for (int k = 0; k < 4; ++k) {
                sum += next_regime[regime][k];
                if (pick < sum) {
                    chosen = k;
                    break;
                }
            }
            regime = chosen;
        }
        variance = clamp(0.94 * variance + 0.06 * shock_before * shock_before, 0.35, 6.0);
        const double sigma = regimes[regime].sigma * std::sqrt(variance);

        // The close: the era's growth, the regime's drift, a pull back toward the era's
        // level, and the day's shock.
        const double anchor = along(index_path, day);
        const double growth = anchor / anchor_before - 1.0;
        anchor_before = anchor;
        const double shock = random.normal();
        shock_before = shock;
        const double deviation = close / anchor - 1.0;
        const double move = clamp(growth + regimes[regime].drift - 0.006 * deviation + sigma * shock, -0.22, 0.15);
        const double previous = close;
        close = std::min(previous * (1.0 + move), 125000.0);
        const double open = previous * (1.0 + 0.25 * sigma * random.normal());
        const double high = std::min(std::max(open, close) * (1.0 + 0.55 * sigma * std::fabs(random.normal())), 130000.0);
        const double low = std::min(open, close) * (1.0 - 0.55 * sigma * std::fabs(random.normal()));

        // The two other indexes follow with small drifts of their own.
        nyse_drift = 0.985 * nyse_drift + 0.0025 * random.normal();
        sp_drift = 0.990 * sp_drift + 0.0020 * random.normal();
        const double nyse = close * nyse_ratio(day) * (1.0 + nyse_drift);
        const double sp = close * sp_ratio * (1.0 + sp_drift);
        const double above = high / close, below = low / close;

        // 52-week extremes of the close.
        closes[static_cast<size_t>(filled % year_days)] = close;
        ++filled;
        const int held = std::min(filled, year_days);
        double year_high = close, year_low = close;
        for (int k = 0; k < held; ++k) {
            year_high = std::max(year_high, closes[static_cast<size_t>(k)]);
            year_low = std::min(year_low, closes[static_cast<size_t>(k)]);
        }

        // Breadth follows the day's move, measured against ordinary volatility.
        const double issues = along(issues_path, day);
        const double unchanged_share = clamp(along(unchanged_path, day) * (1.0 + 0.2 * random.normal()), 0.01, 0.4);
        const double strength = squash((move - growth) / 0.009);
        const double advance_share = clamp(0.5 + 0.40 * strength + 0.05 * random.normal(), 0.04, 0.96);
        const double changed = issues * (1.0 - unchanged_share);
        const int32_t advances = whole(changed * advance_share);
        const int32_t declines = whole(changed) - advances;
        const int32_t unchanged = whole(issues) - advances - declines;

        // Volume rises with the size of the move and with nervous markets.
        const double volume = along(volume_path, day) *
                              clamp((1.0 + 3.5 * std::fabs(move)) * (0.75 + 0.25 * std::sqrt(variance)) *
                                        (1.0 + 0.12 * random.normal()),
                                    0.35, 3.5);
        const double up_share = clamp(advance_share + 0.25 * (advance_share - 0.5) + 0.04 * random.normal(), 0.02, 0.98);
        const double unchanged_volume = volume * unchanged_share * 0.5;

        // New highs crowd in near the 52-week high, new lows near the low.
        const double near_high = clamp(1.0 - (year_high - close) / year_high * 10.0, 0.0, 1.0);
        const double near_low = clamp(1.0 - (close - year_low) / year_low * 8.0, 0.0, 1.0);
        const double highs = issues * (0.003 + 0.09 * near_high * near_high) * clamp(1.0 + 0.25 * random.normal(), 0.3, 2);
        const double lows = issues * (0.003 + 0.11 * near_low * near_low) * clamp(1.0 + 0.25 * random.normal(), 0.3, 2);

        // Every random number of the day is drawn before days outside the period are
        // passed over, so a day's figures do not depend on where the period starts.
        if (day < from) continue;
        DayRecord r;
        r.advances = static_cast<int16_t>(clamp(advances, 0, day_count_max));
        r.declines = static_cast<int16_t>(clamp(declines, 0, day_count_max));
        r.unchanged = static_cast<int16_t>(clamp(unchanged, 0, day_count_max));
        r.new_highs = static_cast<int16_t>(clamp(whole(highs), 0, day_count_max));
        r.new_lows = static_cast<int16_t>(clamp(whole(lows), 0, day_count_max));
        r.adv_volume = static_cast<int32_t>(clamp(whole((volume - unchanged_volume) * up_share), 0, day_volume_max));
        r.dec_volume = static_cast<int32_t>(clamp(whole((volume - unchanged_volume) * (1.0 - up_share)), 0, day_volume_max));
        r.unch_volume = static_cast<int32_t>(clamp(whole(unchanged_volume), 0, day_volume_max));
        r.djia_high = price_of(high);
        r.djia_low = price_of(low);
        r.djia_close = price_of(close);
        r.nyse_high = price_of(nyse * above);
        r.nyse_low = price_of(nyse * below);
        r.nyse_close = price_of(nyse);
        r.sp_high = price_of(sp * above);
        r.sp_low = price_of(sp * below);
        r.sp_close = price_of(sp);
        out.emplace_back(day, r);
    }
    return out;
}

int run_demo(const DemoOptions& options, std::string* error, int* days_written, std::string* path) {
    if (options.from < demo_first_day || options.to > demo_last_day || options.to < options.from) {
        *error = "the period must run forward within 01/02/1980 to 09/16/2069";
        return 1;
    }
    HistoryImageFile image;
    if (!make_data_folder(options.data_folder, error)) return 1;
    if (!read_history_image_for_update(options.data_folder, FileWriter::kel_demo, &image, error)) return 1;
    *path = image.host_path;
    if (image.exists && !options.replace) {
        *error = image.host_path + " already exists (--replace puts the synthetic history in its place)";
        return 1;
    }
    const std::vector<std::pair<int16_t, DayRecord>> days = synthetic_history(options.from, options.to, options.seed);
    if (days.empty()) {
        *error = "there is no trading day from " + us_date(options.from) + " to " + us_date(options.to);
        return 1;
    }
    int16_t first = static_cast<int16_t>(days.front().first - 1);
    while (is_weekend(first)) --first;
    start_history_image(&image, first);
    put_history_days(&image, days);
    if (!write_history_image(image, error)) return 1;
    *days_written = static_cast<int>(days.size());
    return 0;
}
