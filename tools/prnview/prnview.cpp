// prnview: shows a captured printer stream of the chart printout as the printed page.
//   prnview FILE [-o OUT.png|OUT.pdf]
//   prnview - -o OUT.png|OUT.pdf        the stream from standard input (a printer port's
//                                       command: QOR_LPT1='|prnview - -o chart.pdf')
#include "tools/prnview/prn_render.h"
#include "common/host/guarded_main.h"
#include "common/host/whole_file.h"
#include "common/version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* usage =
    "usage: prnview FILE [-o OUT.png|OUT.pdf]\n"
    "       prnview - -o OUT.png|OUT.pdf\n"
    "\n"
    "Draws a captured printer stream (a file written through a printer port, QOR_LPT1\n"
    "for instance) as the printed pages: PCL raster graphics and text of the HP\n"
    "printers, and the 8-pin and 24-pin bit images and text of dot-matrix printers.\n"
    "The pages go to OUT.png (one under the other) or OUT.pdf (one PDF page each);\n"
    "without -o, to FILE with .png in place of its extension.  FILE - reads the stream\n"
    "from standard input (a printer port's command: QOR_LPT1='|prnview - -o chart.pdf');\n"
    "it needs -o.  Commands the viewer does not know are skipped and counted on standard\n"
    "error.\n";

// The tail must be given in lower case, since only the characters of s are folded: "chart.PDF"
// matches ".pdf", but a tail of ".PDF" would match nothing.
bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // Without this test, s.size() - n below would wrap round to a huge index for a name shorter
    // than the tail.
    if (s.size() < n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + k])) != tail[k]) return false;
    return true;
}

// Returns 0 when the picture is written or help or the version is printed, 1 when the stream
// cannot be read or the picture cannot be written, and 2 for wrong arguments, an output name of
// another kind included.
int prnview_main(int argc, char** argv) {
    std::string input, output;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--version") {
            std::printf("prnview %s\n", qor_version);
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // The name after -o is consumed here, so it is never tested as an option itself. A -o with
        // nothing after it, or a second input name, ends in the usage text; a repeated -o replaces
        // the earlier name.
        if (a == "-o" && k + 1 < argc) output = argv[++k];
        else if (input.empty() && a != "-o") input = a;
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (input.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const bool from_input = input == "-";
    if (output.empty() && from_input) {
        std::fprintf(stderr, "prnview: a stream from standard input needs -o OUT.png or -o OUT.pdf\n");
        return 2;
    }
    if (output.empty()) {
        const size_t dot = input.find_last_of('.');
        const size_t slash = input.find_last_of('/');
        // A dot counts as the start of an extension only after the last slash: "run/chart.prn"
        // gives "run/chart.png", while "run.d/chart" keeps its folder's dot and gives
        // "run.d/chart.png".
        output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? input.substr(0, dot) : input) + ".png";
    }
    std::string stream;
    const WholeFile read = from_input ? read_whole_descriptor(0, printer_stream_limit_bytes, &stream)
                                      : read_whole_file(input, printer_stream_limit_bytes, &stream);
    if (read != WholeFile::read) {
        const char* named = from_input ? "standard input" : input.c_str();
        struct stat st{};
        if (read == WholeFile::too_large)
            std::fprintf(stderr, "prnview: %s is larger than %s, the most a printer stream may be\n", named,
                         megabytes_text(printer_stream_limit_bytes).c_str());
        else if (!from_input && ::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            std::fprintf(stderr, "prnview: %s cannot be read: it is a folder, not a printer stream\n", named);
        else
            std::fprintf(stderr, "prnview: %s cannot be read: %s\n", named, std::strerror(errno));
        return 1;
    }
    // The span only points into stream, which must stay alive and unchanged until the picture is
    // written, because the bytes are drawn again then.
    const std::span bytes(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
    // This first drawing throws its pages away and keeps the summary: the count of skipped
    // commands, and the page sizes that the PNG writer is handed before it draws.
    const StreamSummary pages = render_printer_pages(bytes, [](const PrintedPage&) {});
    // Skipped commands are only a warning: the picture is still written and the exit status does
    // not change.
    if (pages.unknown_commands > 0)
        std::fprintf(stderr, "prnview: %d unknown printer commands skipped\n", pages.unknown_commands);
    const bool pdf = ends_with(output, ".pdf");
    // Tested before either writer is called, so a name with another ending leaves no output file
    // behind.
    if (!pdf && !ends_with(output, ".png")) {
        std::fprintf(stderr, "prnview: %s: the picture is a .png or a .pdf file\n", output.c_str());
        return 2;
    }
    if (!(pdf ? write_pages_pdf(bytes, output) : write_pages_png(bytes, pages, output))) {
        std::fprintf(stderr, "prnview: %s cannot be written\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return guarded_main("prnview", prnview_main, argc, argv); }
