// The test binary runs the library against the headless backend (QOR_DISPLAY=headless
// of the programs' own table of backends).
#include "common/host/all_backends.h"
#include "common/host/host.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::setenv("QOR_DISPLAY", "headless", 1);
    ::unsetenv("QOR_KEYS");
    ::unsetenv("QOR_KEYS_FILE");
    ::unsetenv("QOR_SNAPSHOT_DIR");
    ::unsetenv("QOR_TODAY");
    host_install_backends(standard_backends());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
