// The explanations of the rules in the module's help file: one for every message
// number a rating can leave in the fired-rules list, each shown whole on the first page
// of a window that leaves the screen's readouts visible.
#include <gtest/gtest.h>

#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "tests/support/test_support.h"

namespace {

TEST(RuleMessages, EveryFiredRuleNumberHasAWholeFirstPageInsideTheChart) {
    const int h = dos_open(bin_path("ZADERE1.DAZ").c_str(), dos_read_only);
    ASSERT_GE(h, 0);
    for (int n = 120; n <= 181; ++n) {
        SCOPED_TRACE(n);
        MessageGeometry g;
        MessageLines lines;
        ASSERT_EQ(read_message(h, n, &g, &lines), 0);
        EXPECT_GE(g.top, 2);
        EXPECT_LE(g.bottom, 22);
        EXPECT_GE(g.left, 5);
        EXPECT_LE(g.right, 60);
        EXPECT_FALSE(g.title.empty());
        const int shown = static_cast<int>(lines.size()) - 1;  // after the header line
        EXPECT_GE(shown, 3);
        EXPECT_LE(shown, g.bottom - g.top - 1) << "more than the first page";
        for (size_t k = 1; k < lines.size(); ++k)
            EXPECT_LE(static_cast<int>(lines[k].text.size()), g.right - g.left - 3) << lines[k].text;
    }
    EXPECT_EQ(dos_close(h), 0);
}

}  // namespace
