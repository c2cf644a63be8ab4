#!/bin/sh
# Runs every fuzz harness (libFuzzer with ASan and UBSan) for SECONDS each (default 60),
# starting from its seeds in fuzz/corpus/NAME.  What a run finds is kept in
# build-fuzz/findings/NAME (inputs that crashed start with "crash-", "leak-", "timeout-");
# the grown corpus in build-fuzz/corpus/NAME.  Fails when any harness found something.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
mkdir -p build-fuzz
if ! cmake --build --preset fuzz --target fuzz_history fuzz_sysparms fuzz_plot_settings fuzz_messages fuzz_csv \
       fuzz_key_script fuzz_font fuzz_prnview >build-fuzz/build.log 2>&1; then
  tail -30 build-fuzz/build.log
  echo "The fuzz harnesses did not build; see build-fuzz/build.log"
  exit 1
fi
status=0
for harness in history sysparms plot_settings messages csv key_script font prnview; do
  # Absolute paths: a harness may change its working directory.
  corpus=$PWD/build-fuzz/corpus/$harness
  findings=$PWD/build-fuzz/findings/$harness
  mkdir -p "$corpus" "$findings"
  log=build-fuzz/findings/$harness.log
  if build-fuzz/bin/fuzz_$harness -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$PWD/fuzz/corpus/$harness" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$harness: ${runs:-?} executions in ${seconds} s, nothing found"
  else
    echo "fuzz_$harness: FOUND A FAULT; see $log and $findings/"
    tail -40 "$log"
    status=1
  fi
done
exit $status
