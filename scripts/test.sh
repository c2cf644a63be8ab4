#!/bin/sh
# The test command: installs what is missing, builds, and runs every test, once in the
# plain build and once under AddressSanitizer and UndefinedBehaviorSanitizer, then each
# fuzz harness for a few seconds.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
ctest --preset default
scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize
scripts/fuzz.sh 3
echo "All tests passed."
