// The market timing chart printout end to end: the real timing program on the demo
// history printing to a file for each printer kind (golden streams and their pictures),
// the printer check's prompt, and the printout run in this process for Esc and a
// missing history.
#include "timing/printout/chart_printout.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/host/printer_port.h"
#include "common/program_settings.h"
#include "tests/support/golden.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"
#include "timing/printout/print_graphs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr int16_t demo_today = 17158;  // Tuesday 12/22/2026; the history ends the day before
constexpr const char* demo_today_text = "12/22/2026";

std::string esc(const std::string& s) { return "\x1b" + s; }

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A demo installation with the history of the golden analyses (12/22/2023 to
// 12/21/2026), "today" pinned to 12/22/2026.
struct ChartPrintoutTest : ::testing::Test {
    ScratchDir dir, snaps;

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(make_demo_installation(dir.path, "2023-12-22", "2026-12-21", demo_today_text, &why)) << why;
    }
    // The printer code field of the parameter file (3 bytes at offset 17).
    void set_printer_code(const std::string& code) const {
        std::fstream f(dir.file("SYSPARMS.IDX"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(17);
        std::string field = code;
        field.resize(3, '\0');
        f.write(field.data(), 3);
    }
    // Function 3; the first key answers the holiday warning of the demo's parameters, the
    // last the screen that says where the printout went (snapshot "sent").
    RunResult run_printout(const std::string& sink, const std::string& keys = "") const {
        return run_program("timing", {"S", std::to_string(demo_today), "0", "3", "3", "5", "1"}, dir.path,
                           {{"QOR_DISPLAY", "headless"},
                            {"QOR_KEYS", "Space " + keys + " @snap:sent Space"},
                            {"QOR_SNAPSHOT_DIR", snaps.path},
                            {"QOR_TODAY", demo_today_text},
                            {"QOR_LPT1", sink}});
    }
    std::vector<std::string> screen(const std::string& name) const {
        std::vector<std::string> rows;
        std::ifstream f(snaps.file(name + ".txt"));
        for (std::string line; std::getline(f, line);) rows.push_back(line);
        return rows;
    }
};

TEST_F(ChartPrintoutTest, TheDemoChartPrintsTheGoldenStreamOfEachPrinterKind) {
    for (const char* code : {"HPL", "HPD", "P24", "OTH"}) {
        SCOPED_TRACE(code);
        const std::string name = std::string("chart_printout_") + code;
        set_printer_code(code);
        const std::string out = dir.file(name + ".prn");
        const RunResult r = run_printout(out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(matches_golden(name + ".prn", read_file(out)));
        // Its picture, drawn by the viewer.
        const std::string png = dir.file(name + ".png");
        const RunResult v = run_program("prnview", {out, "-o", png}, dir.path, {});
        ASSERT_EQ(v.status, 0) << v.err;
        EXPECT_EQ(v.err, "");  // every command of the printout is known to the viewer
        EXPECT_TRUE(picture_matches_golden(name + ".png", png));
    }
}

TEST_F(ChartPrintoutTest, TheStreamsOpenWithTheSetUpOfTheirKindAndTheTitle) {
    const std::string title = "QOR Brasquillion  M A R K E T   T I M I N G   C H A R T  01/08/26 to 12/21/26";
    struct Case {
        const char* code;
        std::string head;
    };
    const Case cases[] = {
        // "HPL": the printer check's page set-up comes before the reset.
        {"HPL", esc("&l60fl2E") + esc("E") + esc("&l68fl2E") + "   " + title + "\r\r" + esc("=")},
        {"HPD", esc("E") + esc("&l68fl1E") + "   " + title + "\r\r" + esc("=")},
        {"P24", "\x0f" + esc("\x0f\r\x1b" "A\x06\r") + std::string(26, ' ') + title + "\n\r\r\n\n" +
                    "  DJIA Dow Jones Industrial Average     39763.52\r\n\r\n"},
        // Any other code prints as "OTH"; codes compare exactly.
        {"XYZ", "\x0f" + esc("1") + std::string(26, ' ') + title + "\r\r\n\n" +
                    "  DJIA Dow Jones Industrial Average     39763.52\r\n\r\n" + esc("K") + "\xe0\x01"},
        {"hpl", "\x0f" + esc("1") + std::string(26, ' ') + title},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        set_printer_code(c.code);
        const RunResult r = run_printout(dir.file("out.prn"));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string got = read_file(dir.file("out.prn"));
        EXPECT_EQ(got.substr(0, c.head.size()), c.head);
    }
    // "XYZ": every band is ESC 'K' 224 1, 480 cells, CR LF: the whole stream is "OTH"'s.
    set_printer_code("XYZ");
    ASSERT_EQ(run_printout(dir.file("xyz.prn")).status, 0);
    set_printer_code("OTH");
    ASSERT_EQ(run_printout(dir.file("oth.prn")).status, 0);
    EXPECT_EQ(read_file(dir.file("xyz.prn")), read_file(dir.file("oth.prn")));
    // 17 + 6 x 11 bands and 7 date axes.
    EXPECT_EQ(count_of(read_file(dir.file("oth.prn")), esc("K") + "\xe0\x01"), 17u + 66u + 7u);
}

TEST_F(ChartPrintoutTest, TheHplLegendFollowsTheGraphsWithItsLinesSeparatedByLfCr) {
    set_printer_code("HPL");
    ASSERT_EQ(run_printout(dir.file("out.prn")).status, 0);
    const std::string got = read_file(dir.file("out.prn"));
    const std::string legend =
        esc("&l6D") + esc("&a0C") + esc("&a4R") + "     DJIA\n\r   Dow Jones\n\r   Industrial\n\r    Average\n\r" +
        "    39763.52" + esc("&a0C") + esc("&a15R") + "    Advance/\n\r    Decline\n\r   Oscillator" + esc("&a0C") +
        esc("&a23R") + "    Advance/\n\r    Decline\n\r     Line" + esc("&a0C") + esc("&a31R") +
        "    Traders\n\r     Index" + esc("&a0C") + esc("&a39R") + "     21 Day\n\r   Stochastic" + esc("&a0C") +
        esc("&a47R") + "     Volume\n\r  Accumulation\n\r   Percentage" + esc("&a0C") + esc("&a55R") +
        "  Accumulation\n\r  Distribution\n\r      Line" + "\f" + esc("E");
    ASSERT_GT(got.size(), legend.size());
    EXPECT_EQ(got.substr(got.size() - legend.size()), legend);
}

TEST_F(ChartPrintoutTest, APrinterThatCannotBeReachedAsksAndNEndsWithNothingSent) {
    struct Case {
        const char* id;
        std::string sink;
        std::string keys;
    };
    const Case cases[] = {
        {"a spooler without its system", "|lp -o raw", "@snap:prompt x N"},
        {"an unwritable file", dir.file("no/such/folder/LPT1.PRN"), "@snap:prompt n"},
        {"a folder", dir.path, "@snap:prompt Esc"},
        {"no sink named", "|", "@snap:prompt Y @snap:again N"},
    };
    set_printer_code("HPL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::filesystem::remove(snaps.file("events.log"));
        const RunResult r = run_printout(c.sink, c.keys);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = screen("prompt");
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_NE(rows[23].find("Printer error. Check to see if your printer is turned off or out of paper?"),
                  std::string::npos);
        EXPECT_EQ(rows[24].find("Press 'Y' to continue or ESCape to exit. "), 19u);  // centred
        EXPECT_NE(rows[7].find("Printing..."), std::string::npos);
        EXPECT_NE(read_file(snaps.file("events.log")).find("beep"), std::string::npos);
        // The function ended by itself, after the answer.
        EXPECT_TRUE(std::filesystem::exists(snaps.file("exit.txt")));
        std::filesystem::remove(snaps.file("exit.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
    // 'Y' tests again and asks again while the printer stays unreachable.
    EXPECT_NE(screen("again")[23].find("Printer error."), std::string::npos);
}

TEST_F(ChartPrintoutTest, ACommandSinkGetsThePrintout) {
    set_printer_code("OTH");
    ASSERT_EQ(run_printout(dir.file("file.prn")).status, 0);
    const std::string command = "dd of=" + dir.file("piped.prn") + " status=none";
    const RunResult r = run_printout("|" + command);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("piped.prn")), read_file(dir.file("file.prn")));
    // The screen names the command and what it took.
    const std::string sent = read_file(snaps.file("sent.txt"));
    EXPECT_NE(sent.find("The printout went to the printer command"), std::string::npos) << sent;
    EXPECT_NE(sent.find(command), std::string::npos) << sent;
    EXPECT_NE(sent.find("which took its 44,359 bytes and ended."), std::string::npos) << sent;
    EXPECT_EQ(sent.find("prnview"), std::string::npos);
}

// Once the stream is out the screen says where it went and how to see it, and waits
// for a key; with the port left to its default it says how to reach a printer.
TEST_F(ChartPrintoutTest, TheScreenNamesTheFileItsSizeAndHowToSeeIt) {
    set_printer_code("OTH");
    struct Case {
        const char* id;
        std::string sink;     // QOR_LPT1 ("" unset)
        std::string file;     // the file it names
        bool printer_hint;
    };
    const Case cases[] = {
        {"the default file", "", dir.file("LPT1.PRN"), true},
        {"a file the user named", dir.file("named.prn"), dir.file("named.prn"), false},
    };
    // prnview on the path, as an installed system has it: named by its name alone.
    const std::string path = std::getenv("PATH");
    setenv("PATH", (std::filesystem::path(bin_path("prnview")).parent_path().string() + ":" + path).c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const RunResult r = run_printout(c.sink);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = screen("sent");
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_NE(rows[7].find("The printout is sent."), std::string::npos);
        EXPECT_EQ(rows[12], "  The printout went to the file" + std::string(49, ' '));
        EXPECT_EQ(rows[13].find("    " + c.file + " (44,359 bytes)."), 0u) << rows[13];
        EXPECT_EQ(std::filesystem::file_size(c.file), 44359u);
        const std::string text = read_file(snaps.file("sent.txt"));
        EXPECT_NE(text.find("    prnview " + c.file + " -o chart.pdf"), std::string::npos) << text;
        EXPECT_EQ(text.find("QOR_LPT1='|lp -d QUEUE -o raw' launcher") != std::string::npos, c.printer_hint) << text;
        EXPECT_NE(rows[24].find("Press a key to go on."), std::string::npos);
    }
    setenv("PATH", path.c_str(), 1);
}

// The printout in this process, so that keys can be typed ahead while it prints.
struct ChartPrintoutInProcessTest : ChartPrintoutTest {
    void SetUp() override {
        ChartPrintoutTest::SetUp();
        program() = ProgramState{};
        program().parameters.data_path = dir.file("QOR/DATA") + "\\";
        program().end_date = demo_today;
        setenv("QOR_LPT1", dir.file("LPT1.PRN").c_str(), 1);
        start_headless("Space");  // the key that leaves the screen of where the printout went
    }
    void TearDown() override {
        host_printer_close_all();
        unsetenv("QOR_LPT1");
        program() = ProgramState{};
        host_reset_for_tests();
    }
};

TEST_F(ChartPrintoutInProcessTest, EscBetweenGraphsSkipsTheRestButEjectsThePage) {
    program().parameters.printer_code = "HPL";
    // The keyboard is looked at once before each graph, and a key other than Esc is
    // dropped: three keys typed ahead, then Esc, stop the printout after graph 2.
    for (int key : {int{'a'}, int{' '}, 13}) host_type_ahead(KeyEvent{static_cast<uint16_t>(key), 0});
    host_type_ahead(KeyEvent{27, 1});  // an extended 27 is no Esc
    host_type_ahead(KeyEvent{27, 0});
    EXPECT_EQ(chart_printout(), 0);
    const std::string got = read_file(dir.file("LPT1.PRN"));
    // Graphs 0 to 3 (the extended key cost a check), each with its date axis.
    EXPECT_EQ(count_of(got, esc("*b60W")), 8u * (17 + 1 + 3 * (11 + 1)));
    EXPECT_EQ(count_of(got, esc("&l6D")), 0u);  // no legend
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.substr(got.size() - 3), "\f" + esc("E"));
    EXPECT_EQ(host_key_waiting(), 0);
    // The screen says that Esc stopped it, and where what was sent went.
    std::string row;
    for (int col = 2; col < 80; ++col) row += static_cast<char>(text_cell(video(), 0, 12, col)[0]);
    EXPECT_EQ(row.substr(0, 67), "What was sent before Esc stopped the printout went to the file" + std::string(5, ' '));
}

TEST_F(ChartPrintoutInProcessTest, EscAfterGraph2OnADotMatrixPrinter) {
    program().parameters.printer_code = "OTH";
    for (int key : {int{'a'}, int{'b'}, int{'c'}, 27}) host_type_ahead(KeyEvent{static_cast<uint16_t>(key), 0});
    EXPECT_EQ(chart_printout(), 0);
    const std::string got = read_file(dir.file("LPT1.PRN"));
    EXPECT_EQ(count_of(got, esc("K") + "\xe0\x01"), 17u + 1 + 2 * (11 + 1));
    EXPECT_EQ(count_of(got, "Traders Index"), 0u);
    EXPECT_EQ(got.substr(got.size() - 4), "\f\x12" + esc("2"));
}

// The printout decides its printer kind from the code and changes no parameter: an
// unknown code prints as "OTH" and stays as the file has it.
TEST_F(ChartPrintoutInProcessTest, AnUnknownPrinterCodePrintsAsOthAndIsLeftAsItWas) {
    program().parameters.printer_code = "OTH";
    EXPECT_EQ(chart_printout(), 0);
    const std::string oth = read_file(dir.file("LPT1.PRN"));
    host_printer_close_all();
    std::filesystem::remove(dir.file("LPT1.PRN"));
    start_headless("Space");
    program().parameters.printer_code = "XYZ";
    const SystemParameters before = program().parameters;
    EXPECT_EQ(chart_printout(), 0);
    EXPECT_EQ(program().parameters, before);
    EXPECT_EQ(read_file(dir.file("LPT1.PRN")), oth);
}

// Nothing to print sends nothing, so the printer file is not even made: not for "HPL"
// either, whose page set-up of the printer check waits for a page.
TEST_F(ChartPrintoutInProcessTest, AMissingHistoryPrintsNothingAndMakesNoFile) {
    struct Case {
        const char* id;
        const char* code;
        std::string data_path;
        int16_t end_date;
        int result;
    };
    const Case cases[] = {
        {"no history", "OTH", dir.file("nowhere") + "\\", demo_today, -1},
        {"no history, a LaserJet", "HPL", dir.file("nowhere") + "\\", demo_today, -1},
        {"an end date before the history", "OTH", dir.file("QOR/DATA") + "\\", date_to_day("01/02/90"), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        program().parameters.printer_code = c.code;
        program().parameters.data_path = c.data_path;
        program().end_date = c.end_date;
        EXPECT_EQ(chart_printout(), c.result);
        EXPECT_FALSE(std::filesystem::exists(dir.file("LPT1.PRN")));
    }
}

}  // namespace
