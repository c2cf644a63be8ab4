// kel import's merging, rounding and file shapes, called in-process on real files.
#include "common/files/exchange_holidays.h"
#include "tests/support/test_support.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_demo.h"
#include "tools/kel/kel_export.h"
#include "tools/kel/kel_import.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

// kel export of a folder, as text.
std::string export_of(const std::string& folder) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    ExportOptions options;
    options.data_folder = folder;
    std::string error;
    const int status = run_export(options, out, &error);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(status, 0) << error;
    return text;
}

// An export as cells: date -> the 17 field texts.
using Cells = std::map<std::string, std::vector<std::string>>;
Cells cells_of(const std::string& exported) {
    Cells out;
    const std::vector<std::string> lines = lines_of(exported);
    for (size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        std::vector<std::string> fields;
        size_t at = 0;
        for (size_t comma; (comma = lines[k].find(',', at)) != std::string::npos; at = comma + 1)
            fields.push_back(lines[k].substr(at, comma - at));
        fields.push_back(lines[k].substr(at));
        out[fields[0]] = std::vector<std::string>(fields.begin() + 1, fields.end());
    }
    return out;
}

std::string compact(const std::string& iso) { return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2); }
std::string us(const std::string& iso) { return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4); }

// A cents text plus the given hundredths.
std::string plus_cents(const std::string& price, int cents) {
    const size_t point = price.find('.');
    const long value = std::stol(price.substr(0, point)) * 100 + std::stol(price.substr(point + 1)) + cents;
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", value / 100, value % 100);
    return text;
}

constexpr int f_advances = 0, f_djia_high = 8, f_nyse_high = 11, f_sp_close = 16;

// The four exports of a history's days, in the shapes data sites give them: the DJIA as
// a price site's daily table, the NYSE Composite as an archive's <TICKER> rows, the S&P
// 500 in US dates and breadth with a market diary's names.
struct SourceTexts {
    std::string djia, nyse, sp, breadth;
};
SourceTexts sources_of(const Cells& days) {
    SourceTexts t;
    t.djia = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    t.nyse = "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n";
    t.sp = "Date,High,Low,Close\n";
    t.breadth = "Date,Advancing Issues,Declining Issues,Unchanged Issues,New Highs,New Lows,Advancing Volume,"
                "Declining Volume,Unchanged Volume\n";
    for (const auto& [date, f] : days) {
        t.djia += date + "," + f[10] + "," + f[8] + "," + f[9] + "," + f[10] + "," + f[10] + ",123456\n";
        t.nyse += "^NYA,D," + compact(date) + ",000000," + f[13] + "," + f[11] + "," + f[12] + "," + f[13] + ",0\n";
        t.sp += us(date) + "," + f[14] + "," + f[15] + "," + f[16] + "\n";
        t.breadth += date;
        for (int k = 0; k < 8; ++k) t.breadth += "," + f[static_cast<size_t>(k)];
        t.breadth += "\n";
    }
    return t;
}

struct ImportTest : ::testing::Test {
    ScratchDir dir;
    std::string data() const { return dir.file("data"); }
    int import(const std::function<void(ImportOptions&)>& set, ImportResult* result) const {
        ImportOptions options;
        options.data_folder = data();
        set(options);
        *result = ImportResult{};
        return run_import(options, result);
    }
    std::string file(const std::string& name, const std::string& text) const {
        write_file(dir.file(name), text);
        return dir.file(name);
    }
};

// The heart of merging.  A full history made from the four exports; then each file
// alone, changing a few of its figures: after each, every field the file does not carry
// is the same text in kel export as before, every field it carries is the file's, and
// the report counts the days right.  A re-import of the whole export changes nothing.
TEST_F(ImportTest, EachFileChangesOnlyTheFieldsItCarries) {
    // 61 trading days of a synthetic history, in the files' own figures.
    std::filesystem::create_directories(dir.file("demo"));
    DemoOptions demo;
    demo.data_folder = dir.file("demo");
    std::string why;
    ASSERT_TRUE(parse_date("2025-01-02", &demo.from, &why));
    ASSERT_TRUE(parse_date("2025-03-31", &demo.to, &why));
    int written = 0;
    std::string path;
    ASSERT_EQ(run_demo(demo, &why, &written, &path), 0) << why;
    const Cells source = cells_of(export_of(dir.file("demo")));
    const int days = static_cast<int>(source.size());
    ASSERT_EQ(days, 61);
    const SourceTexts texts = sources_of(source);

    ImportResult r;
    ASSERT_EQ(import([&](ImportOptions& o) {
                  o.djia_csv = file("djia.csv", texts.djia);
                  o.nyse_csv = file("nyse.csv", texts.nyse);
                  o.sp_csv = file("sp.csv", texts.sp);
                  o.breadth_csv = file("breadth.csv", texts.breadth);
              }, &r), 0) << (r.problems.empty() ? r.error : r.problems[0].text);
    for (const GroupReport& g : r.groups) EXPECT_EQ(g.added, days);
    EXPECT_EQ(cells_of(export_of(data())), source);

    // Each case: the file, the fields it carries and the days it changes.
    struct Case {
        const char* name;
        std::function<void(ImportOptions&, const std::string&)> option;
        std::function<std::string(const Cells&, std::map<std::string, std::vector<std::string>>*)> text;
        int first_field, field_count, changed;
    };
    // A file of one breadth series: YYYYMMDD,figure without a header; the tenth day one more.
    const auto series = [](int field) {
        return [field](const Cells& now, Cells* want) {
            std::string text;
            int n = 0;
            for (const auto& [date, f] : now) {
                std::string v = f[static_cast<size_t>(field)];
                if (++n == 10) v = std::to_string(std::stol(v) + 1);
                (*want)[date][static_cast<size_t>(field)] = v;
                text += compact(date) + "," + v + "\n";
            }
            return text;
        };
    };
    std::vector<Case> cases = {
        {"DJIA", [](ImportOptions& o, const std::string& f) { o.djia_csv = f; },
         [](const Cells& now, Cells* want) {
             // Three highs a dollar higher, in the price site's shape, newest first.
             std::string text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
             int n = 0;
             for (auto it = now.rbegin(); it != now.rend(); ++it) {
                 std::vector<std::string> f = it->second;
                 if (++n % 20 == 5) f[8] = plus_cents(f[8], 100);
                 (*want)[it->first][8] = f[8];
                 text += it->first + ",1," + f[8] + "," + f[9] + "," + f[10] + "," + f[10] + ",0\n";
             }
             return text;
         },
         f_djia_high, 3, 3},
        {"NYSE", [](ImportOptions& o, const std::string& f) { o.nyse_csv = f; },
         [](const Cells& now, Cells* want) {
             std::string text = "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n";
             int n = 0;
             for (const auto& [date, f0] : now) {
                 std::vector<std::string> f = f0;
                 if (++n <= 2)
                     for (int k = 11; k <= 13; ++k) f[static_cast<size_t>(k)] = plus_cents(f[static_cast<size_t>(k)], 50);
                 for (int k = 11; k <= 13; ++k) (*want)[date][static_cast<size_t>(k)] = f[static_cast<size_t>(k)];
                 text += "^NYA,D," + compact(date) + ",000000,0," + f[11] + "," + f[12] + "," + f[13] + ",0\n";
             }
             return text;
         },
         f_nyse_high, 3, 2},
        {"S&P 500 close only", [](ImportOptions& o, const std::string& f) { o.sp_csv = f; },
         [](const Cells& now, Cells* want) {
             // A close-only series with "." for a closed day, as economic databases give it.
             std::string text = "DATE,SP500\n2025-01-20,.\n";
             int n = 0;
             for (const auto& [date, f] : now) {
                 const std::string close = ++n == 30 ? plus_cents(f[16], -7) : f[16];
                 (*want)[date][16] = close;
                 text += date + "," + close + "\n";
             }
             return text;
         },
         f_sp_close, 1, 1},
        {"breadth", [](ImportOptions& o, const std::string& f) { o.breadth_csv = f; },
         [](const Cells& now, Cells* want) {
             // A diary's names, dotted and underscored, in another order, with separators.
             std::string text = "Date,New_Lows,Adv. Volume,ADVANCES,declines,unchanged,New Highs,dec_volume,unch_volume\n";
             int n = 0;
             for (const auto& [date, f0] : now) {
                 std::vector<std::string> f = f0;
                 if (++n % 25 == 1) f[0] = std::to_string(std::stol(f[0]) + 3);
                 for (int k = 0; k < 8; ++k) (*want)[date][static_cast<size_t>(k)] = f[static_cast<size_t>(k)];
                 text += date + "," + f[4] + ",\"" + f[5] + "\"," + f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," +
                         f[6] + "," + f[7] + "\n";
             }
             return text;
         },
         f_advances, 8, 3},
    };
    for (int field = 0; field < 8; ++field)
        cases.push_back({series_options[field],
                         [field](ImportOptions& o, const std::string& f) { o.series_csv[static_cast<size_t>(field)] = f; },
                         series(field), field, 1, 1});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cells before = cells_of(export_of(data()));
        Cells want = before;
        const std::string text = c.text(before, &want);
        ASSERT_EQ(import([&](ImportOptions& o) { c.option(o, file("one.csv", text)); }, &r), 0)
            << (r.problems.empty() ? r.error : r.problems[0].text);
        const Cells after = cells_of(export_of(data()));
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [date, fields] : after)
            for (int f = 0; f < day_field_count; ++f) {
                const bool carried = f >= c.first_field && f < c.first_field + c.field_count;
                EXPECT_EQ(fields[static_cast<size_t>(f)],
                          (carried ? want : before).at(date)[static_cast<size_t>(f)])
                    << date << " " << day_fields[static_cast<size_t>(f)].name;
            }
        EXPECT_EQ(r.changed_days, c.changed);
        for (int g = 0; g < field_group_count; ++g) {
            const GroupReport& report = r.groups[static_cast<size_t>(g)];
            const bool given = g == field_group_of(c.first_field);
            EXPECT_EQ(report.given, given) << field_group_names[g];
            EXPECT_EQ(report.added, 0) << field_group_names[g];
            EXPECT_EQ(report.changed, given ? c.changed : 0) << field_group_names[g];
            EXPECT_EQ(report.unchanged, given ? days - c.changed : 0) << field_group_names[g];
        }
    }

    // The whole export read back changes nothing, and the file is not even rewritten.
    const std::string bytes = read_file(data() + "/KEL.HST");
    struct stat st_before{}, st_after{};
    ASSERT_EQ(::stat((data() + "/KEL.HST").c_str(), &st_before), 0);
    const std::string all = file("all.csv", export_of(data()));
    ASSERT_EQ(import([&](ImportOptions& o) { o.records_csv = all; }, &r), 0);
    EXPECT_EQ(r.changed_days, 0);
    EXPECT_FALSE(r.written);
    for (const GroupReport& g : r.groups) EXPECT_EQ(g.unchanged, days);
    EXPECT_EQ(read_file(data() + "/KEL.HST"), bytes);
    ASSERT_EQ(::stat((data() + "/KEL.HST").c_str(), &st_after), 0);
    EXPECT_EQ(st_after.st_ino, st_before.st_ino);
    EXPECT_EQ(st_after.st_mtim.tv_nsec, st_before.st_mtim.tv_nsec);
    EXPECT_EQ(st_after.st_mtim.tv_sec, st_before.st_mtim.tv_sec);
}

// A price is rounded to cents on its decimal text, half away from zero, never through a
// binary float; the largest a record holds is 167772.15, and a cent more is refused.
TEST_F(ImportTest, PricesRoundOnTheirText) {
    struct Case {
        const char* text;
        int32_t cents;  // -1: refused
        const char* exported;
    };
    const Case cases[] = {
        {"44401.264505", 4440126, "44401.26"},  // a float would give 44401.27
        {"0.005", 1, "0.01"},
        {"0.015", 2, "0.02"},                   // a float would give 0.01
        {"2012.335", 201234, "2012.34"},        // a float would give 2012.33
        {"167772.145", 16777215, "167772.15"},  // the largest a record holds
        {"167772.155", -1, ""},
        {"167772.16", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove_all(data());
        ImportResult r;
        const std::string csv = file("close.csv", std::string("Date,Close\n2026-12-21,") + c.text + "\n");
        const int status = import([&](ImportOptions& o) {
            o.djia_csv = csv;
            o.allow_missing = true;
        }, &r);
        if (c.cents < 0) {
            EXPECT_EQ(status, 1);
            ASSERT_EQ(r.problems.size(), 1u);
            EXPECT_EQ(r.problems[0].text, csv + ":2: djia_close " + c.text +
                                              " is above the highest price a record holds (167772.15)");
            EXPECT_FALSE(std::filesystem::exists(data()));
            continue;
        }
        ASSERT_EQ(status, 0) << (r.problems.empty() ? r.error : r.problems[0].text);
        const std::string bytes = read_file(data() + "/KEL.HST");
        EXPECT_EQ(slot_field(std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + 46, 46), 10), c.cents);
        EXPECT_EQ(cells_of(export_of(data())).at("2026-12-21")[10], c.exported);
    }
}

// Every shape of file users have, each from a small fixture of its own: what it gives is
// what kel export shows for its day.
TEST_F(ImportTest, EveryFileShapeImports) {
    struct Case {
        const char* shape;
        const char* option;  // djia, nyse, sp, breadth, records or a series option
        std::string text;
        std::vector<std::pair<int, std::string>> want;  // field, exported text on 01/05/2026
        int skipped = 0;
        std::string note;
    };
    const std::string diary_names = "Advancing Issues,Declining Issues,Unchanged Issues,New Highs,New Lows,"
                                    "Advancing Volume,Declining Volume,Unchanged Volume";
    const Case cases[] = {
        {"archive rows, YYYYMMDD", "nyse",
         "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n^NYA,D,20260105,000000,1,20912.5,20801.25,20900,0\n",
         {{11, "20912.50"}, {12, "20801.25"}, {13, "20900.00"}}, 0, ""},
        {"price table in any order, null holiday rows", "djia",
         "Volume,Close,Adj Close,Low,Open,High,Date\nnull,null,null,null,null,null,2026-01-19\n"
         "5,48100.004,48100,47900.5,1,48210.995,2026-01-05\n",
         {{8, "48211.00"}, {9, "47900.50"}, {10, "48100.00"}}, 1, ""},
        {"MM/DD/YYYY with thousands separators", "sp", "Date,High,Low,Close\n01/05/2026,\"6,901.25\",\"6,850.00\",6875.5\n",
         {{14, "6901.25"}, {15, "6850.00"}, {16, "6875.50"}}, 0, ""},
        {"M/D/YY", "sp", "date,high,low,close\n1/5/26,6901.25,6850,6875.5\n",
         {{14, "6901.25"}, {15, "6850.00"}, {16, "6875.50"}}, 0, ""},
        {"DD-Mon-YYYY, a diary's names, separators, NaN and - for holidays", "breadth",
         "Date," + diary_names + "\n05-Jan-2026,1650,\"1,100\",120,85,40,\"1,234,567\",987654,45678\n"
         "19-JAN-2026,NaN,NaN,NaN,-,-,-,-,NaN\n",
         {{0, "1650"}, {1, "1100"}, {2, "120"}, {3, "85"}, {4, "40"}, {5, "1234567"}, {6, "987654"}, {7, "45678"}}, 1, ""},
        {"adv_volume-style names", "breadth",
         "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume\n"
         "2026-01-05,1650,1100,120,85,40,1234567,987654,45678\n",
         {{0, "1650"}, {5, "1234567"}, {7, "45678"}}, 0, ""},
        {"a series without a header, trailing zeros left out", "advances",
         "20260102,1500\n20260105,1650\n20260106,0\n20260107,0\n",
         {{0, "1650"}}, 0, "2 trailing rows of 0 (01/06/2026 to 01/07/2026) left out"},
        {"a series with a header", "new-lows", "Date,NYSE New Lows\n2026-01-05,40\n2026-01-02,.\n", {{4, "40"}}, 1, ""},
        {"the record's own form", "records",
         "date,sp_close,djia_close\n2026-01-05,6875.5,48100\n", {{16, "6875.50"}, {10, "48100.00"}}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::filesystem::remove_all(data());
        ImportResult r;
        const std::string csv = file("shape.csv", c.text);
        const std::string option = c.option;
        ASSERT_EQ(import([&](ImportOptions& o) {
                      o.allow_missing = true;
                      if (option == "djia") o.djia_csv = csv;
                      if (option == "nyse") o.nyse_csv = csv;
                      if (option == "sp") o.sp_csv = csv;
                      if (option == "breadth") o.breadth_csv = csv;
                      if (option == "records") o.records_csv = csv;
                      for (int f = 0; f < 8; ++f)
                          if (option == series_options[f]) o.series_csv[static_cast<size_t>(f)] = csv;
                  }, &r), 0) << (r.problems.empty() ? r.error : r.problems[0].text);
        EXPECT_EQ(r.skipped_rows, c.skipped);
        if (c.note.empty()) {
            EXPECT_TRUE(r.notes.empty());
        } else {
            ASSERT_EQ(r.notes.size(), 1u);
            EXPECT_EQ(r.notes[0], csv + ": " + c.note);
        }
        const Cells got = cells_of(export_of(data()));
        ASSERT_EQ(got.count("2026-01-05"), 1u);
        const std::vector<std::string>& day = got.at("2026-01-05");
        for (const auto& [field, text] : c.want) EXPECT_EQ(day[static_cast<size_t>(field)], text) << field;
    }
}

// What cannot be taken is refused with its file and line, nothing written: rows with
// some figures missing, dates not in the file's form, a close-only series for new days
// without --allow-missing, a field two files give, volumes that only fit as shares.
TEST_F(ImportTest, RowsThatCannotBeTakenAreRefused) {
    struct Case {
        const char* what;
        const char* option;
        std::string text;
        bool allow_missing;
        std::vector<std::string> problems;  // after "FILE:" (the file's name)
    };
    const Case cases[] = {
        {"some figures missing", "djia", "Date,High,Low,Close\n2026-01-05,100,,null\n", true,
         {"2: 'Low' and 'Close' have no figure"}},
        {"a date in another form", "djia", "Date,Close\n2026-01-05,100\n01/06/2026,101\n20260107,102\n", true,
         {"3: date '01/06/2026' is MM/DD/YYYY, but the file's dates are YYYY-MM-DD (line 2)",
          "4: date '20260107' is YYYYMMDD, but the file's dates are YYYY-MM-DD (line 2)"}},
        {"no date form", "djia", "Date,Close\nJanuary 5 2026,100\n", true,
         {"2: date 'January 5 2026' is not a date (YYYYMMDD, YYYY-MM-DD, MM/DD/YYYY, MM/DD/YY or DD-Mon-YYYY)"}},
        {"a close-only series for a new day", "sp", "DATE,SP500\n2026-01-05,6875.5\n", false,
         {"2: 01/05/2026 is not in the history, and no file gives its breadth figures, DJIA figures, NYSE figures, "
          "sp_high and sp_low (--allow-missing stores the missing figures as 0)"}},
        {"a series with more columns", "advances", "20260105,1650,7\n", true,
         {"1: has 3 fields where a series file has 2 (date, figure)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data());
        ImportResult r;
        const std::string csv = file("bad.csv", c.text);
        const std::string option = c.option;
        EXPECT_EQ(import([&](ImportOptions& o) {
                      o.allow_missing = c.allow_missing;
                      if (option == "djia") o.djia_csv = csv;
                      if (option == "sp") o.sp_csv = csv;
                      if (option == "advances") o.series_csv[0] = csv;
                  }, &r), 1);
        std::vector<std::string> got;
        for (const ImportProblem& p : r.problems) got.push_back(p.text);
        std::vector<std::string> want;
        for (const std::string& p : c.problems) want.push_back(csv + ":" + p);
        EXPECT_EQ(got, want);
        EXPECT_FALSE(std::filesystem::exists(data()));
    }

    // One field from two files.
    ImportResult r;
    const std::string breadth = file("breadth.csv", "Date,Advances,Declines\n2026-01-05,1,2\n");
    const std::string advances = file("advances.csv", "20260105,1\n");
    EXPECT_EQ(import([&](ImportOptions& o) {
                  o.breadth_csv = breadth;
                  o.series_csv[0] = advances;
                  o.allow_missing = true;
              }, &r), 1);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].text, advances + ": it gives advances, as " + breadth + " does");
}

// Days before the history's first date move it back: the file is rebuilt, every old day
// keeps its slot's bytes, and the header its own.
TEST_F(ImportTest, DaysBeforeTheFirstDateMoveItBack) {
    const std::string header = "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,"
                               "djia_high,djia_low,djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n";
    const auto row = [](const std::string& date, int n) {
        return date + "," + std::to_string(800 + n) + ",700,300,40,20,90000,80000,20000,2850,2750,2800." +
               std::to_string(10 + n) + ",190,185,188,360,355,358\n";
    };
    std::string later = header;
    int16_t day = 0;
    std::string why;
    ASSERT_TRUE(parse_date("2026-03-02", &day, &why));
    for (int n = 0; n < 30; ++n, ++day) {
        while (is_weekend(day)) ++day;
        later += row(iso_date(day), n);
    }
    ImportResult r;
    const std::string later_csv = file("later.csv", later);
    ASSERT_EQ(import([&](ImportOptions& o) { o.records_csv = later_csv; }, &r), 0);
    const std::string before = export_of(data());
    const std::string old_bytes = read_file(data() + "/KEL.HST");
    int16_t old_first = 0, new_first = 0;
    ASSERT_TRUE(parse_date("2026-02-27", &old_first, &why));  // the Friday before the first day
    ASSERT_TRUE(parse_date("2026-01-01", &new_first, &why));  // the weekday before 01/02/2026
    EXPECT_EQ(r.first_date, old_first);

    // The old header's own slot becomes a day as well.
    const std::string earlier_csv = file("earlier.csv", header + row("2026-01-02", 50) + row("2026-02-27", 51));
    ASSERT_EQ(import([&](ImportOptions& o) { o.records_csv = earlier_csv; }, &r), 0);
    EXPECT_EQ(r.first_date, new_first);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], "the history's first date moves back from 02/27/2026 to 01/01/2026, its days kept as they were");
    const std::string after = export_of(data());
    EXPECT_NE(after.find("2026-01-02,850,"), std::string::npos);
    EXPECT_NE(after.find("2026-02-27,851,"), std::string::npos);
    EXPECT_NE(after.find(before.substr(before.find('\n') + 1)), std::string::npos) << "the old days, as they were";
    // Byte for byte: each old day's slot, further on by the slots between the first dates.
    const std::string new_bytes = read_file(data() + "/KEL.HST");
    const auto slot_at = [](const std::string& bytes, int32_t n) {
        return bytes.substr(static_cast<size_t>(n / 11 * 512 + n % 11 * 46), 46);
    };
    const int32_t shift = history_slot_of(new_first, old_first);
    for (int32_t n = 1; n <= 30; ++n) ASSERT_EQ(slot_at(new_bytes, n + shift), slot_at(old_bytes, n)) << n;
    EXPECT_EQ(new_bytes.substr(2, 2), old_bytes.substr(2, 2));    // the last date
    EXPECT_EQ(new_bytes.substr(10, 36), old_bytes.substr(10, 36));  // the header's other bytes
}

// A dry run reports what would change and writes nothing.
TEST_F(ImportTest, ADryRunWritesNothing) {
    ImportResult r;
    const std::string csv = file("close.csv", "Date,High,Low,Close\n2026-01-05,101,99,100\n2026-01-06,102,100,101\n");
    ASSERT_EQ(import([&](ImportOptions& o) {
                  o.djia_csv = csv;
                  o.allow_missing = true;
                  o.dry_run = true;
              }, &r), 0);
    EXPECT_EQ(r.groups[1].added, 2);
    EXPECT_EQ(r.changed_days, 2);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(std::filesystem::exists(data()));
}

}  // namespace
