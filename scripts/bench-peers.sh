#!/usr/bin/env bash
# The timing engine beside two general indicator libraries, TA-Lib and Tulip Indicators,
# in one run on one CPU: the peers' harness (../shared/peers/run.sh, which fetches and
# builds both and times their indicator set) and then qor_bench, pinned to the same CPU,
# PAIRS times over.  Prints the three ratios, each as the median of the pairs with their
# spread:
#
#   backtest        end dates rated per second on one core (BM_Backtest/1) against the
#                   windows per second of each peer's sliding-window backtest (higher
#                   is better for us)
#   analysis        the analysis and every series on a new window each call
#                   (BM_AnalyseAllSeriesNewWindow) against Tulip's full set on a new
#                   window (lower is better)
#   load + rate     the load, the analysis, every series and the 146 ratings on a new
#                   period each call (BM_LoadAnalyseRateNewWindow) against TA-Lib's full
#                   set on a new window (lower is better)
#
# usage: scripts/bench-peers.sh [BUILD_DIR]        (default build; qor_bench must be built)
#
# Settings (environment):
#   PEERS_RUN   the peers' script                      (../shared/peers/run.sh from here)
#   CPU         the CPU both are pinned to             (the last CPU)
#   REPS        repetitions of every case              (10)
#   PAIRS       peer runs and qor_bench runs, in turn  (3)
#   OUT         folder for every run's output          (/tmp/qor-bench-peers)
#   PEERS_WORK  the peers' work folder, wiped each run   (/tmp/qor-peers)
#
# A build without BM_AnalyseAllSeriesNewWindow is timed by BM_AnalysePeriod plus
# BM_ComputeIndicators (one fixed period) instead, and one without
# BM_LoadAnalyseRateNewWindow by BM_LoadAnalyseRate; the table says so.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
peers_run="${PEERS_RUN:-$repo/../shared/peers/run.sh}"
cpu="${CPU:-$(($(nproc) - 1))}"
reps="${REPS:-10}"
pairs="${PAIRS:-3}"
out="${OUT:-/tmp/qor-bench-peers}"
bench="$build/bin/qor_bench"

[ -x "$bench" ] || { echo "no $bench: build the default preset first" >&2; exit 2; }
[ -f "$peers_run" ] || { echo "no peers' script at $peers_run (set PEERS_RUN)" >&2; exit 2; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is needed to pin both to one CPU" >&2; exit 2; }
mkdir -p "$out"

filter='^BM_(Backtest/1/|AnalyseAllSeriesNewWindow$|AnalysePeriod$|ComputeIndicators$|LoadAnalyseRate(NewWindow)?$)'
for pair in $(seq 1 "$pairs"); do
    echo "== pair $pair of $pairs: the peers, pinned to CPU $cpu" >&2
    PEERS_WORK="${PEERS_WORK:-/tmp/qor-peers}" PARTS=0 REPS="$reps" CPU="$cpu" bash "$peers_run" >"$out/peers-$pair.md" \
        2>"$out/peers-$pair.log"
    echo "== pair $pair of $pairs: qor_bench, pinned to CPU $cpu" >&2
    taskset -c "$cpu" "$bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
        --benchmark_report_aggregates_only=true --benchmark_format=json \
        --benchmark_out="$out/qor-$pair.json" --benchmark_out_format=json >/dev/null 2>"$out/qor-$pair.log"
done

/usr/bin/python3 - "$out" "$pairs" <<'EOF'
import json, re, statistics, sys

out, pairs = sys.argv[1], int(sys.argv[2])

def peers(path):
    """The peers' figures of one run, from its Markdown tables: microseconds."""
    fresh, backtest = {}, {}
    for line in open(path, encoding="utf-8"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 3 and cells[0] == "346, new window each call":
            fresh[cells[1]] = float(cells[2])
        elif len(cells) >= 3 and cells[0] in ("TA-Lib", "Tulip") and re.fullmatch(r"[0-9.]+", cells[1]):
            backtest[cells[0]] = float(cells[2])  # µs per window
    return fresh, backtest

def ours(path):
    """Our medians of one run: microseconds, and end dates per second."""
    medians = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        medians[name] = (b["real_time"] * scale, b.get("items_per_second"))
    return medians

rows = {"backtest / Tulip": [], "backtest / TA-Lib": [], "analysis / Tulip": [], "load + rate / TA-Lib": []}
figures = []
fallback = fallback_load = False
for p in range(1, pairs + 1):
    fresh, backtest = peers(f"{out}/peers-{p}.md")
    m = ours(f"{out}/qor-{p}.json")
    windows = next(v[1] for k, v in m.items() if k.startswith("BM_Backtest/1/"))
    if "BM_AnalyseAllSeriesNewWindow" in m:
        analysis = m["BM_AnalyseAllSeriesNewWindow"][0]
    else:
        fallback = True
        analysis = m["BM_AnalysePeriod"][0] + m["BM_ComputeIndicators"][0]
    if "BM_LoadAnalyseRateNewWindow" in m:
        load_rate = m["BM_LoadAnalyseRateNewWindow"][0]
    else:
        fallback_load = True
        load_rate = m["BM_LoadAnalyseRate"][0]
    rows["backtest / Tulip"].append(windows / (1e6 / backtest["Tulip"]))
    rows["backtest / TA-Lib"].append(windows / (1e6 / backtest["TA-Lib"]))
    rows["analysis / Tulip"].append(analysis / fresh["Tulip"])
    rows["load + rate / TA-Lib"].append(load_rate / fresh["TA-Lib"])
    figures.append((windows, 1e6 / backtest["Tulip"], 1e6 / backtest["TA-Lib"], analysis, fresh["Tulip"],
                    load_rate, fresh["TA-Lib"]))

print(f"Pairs: {pairs}; medians of each case's repetitions, pinned to one CPU.\n")
print("| pair | windows/s | Tulip | TA-Lib | analysis µs | Tulip new window µs | load + rate µs | TA-Lib new window µs |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|")
for p, f in enumerate(figures, 1):
    print(f"| {p} | {f[0]:.0f} | {f[1]:.0f} | {f[2]:.0f} | {f[3]:.2f} | {f[4]:.2f} | {f[5]:.2f} | {f[6]:.2f} |")
print("\n| ratio | median | min | max |")
print("|---|---:|---:|---:|")
for name, values in rows.items():
    print(f"| {name} | {statistics.median(values):.2f} | {min(values):.2f} | {max(values):.2f} |")
if fallback:
    print("\nanalysis: this build has no BM_AnalyseAllSeriesNewWindow; BM_AnalysePeriod + BM_ComputeIndicators "
          "(one fixed period) stand in.")
if fallback_load:
    print("\nload + rate: this build has no BM_LoadAnalyseRateNewWindow; BM_LoadAnalyseRate (one fixed period) "
          "stands in.")
EOF
