#!/bin/sh
# Makes a harness's seeds in fuzz/corpus/NAME from what a long run grew (GROWN_DIR, the
# corpus folders of its workers): the seeds and the grown inputs merged (libFuzzer's
# -merge=1), then the cheapest set of them that keeps their features, within BUDGET_MS
# of running time (default 1200): a greedy cover that takes, again and again, the input
# with the most features not yet covered for each millisecond it takes.  The hand-made
# seeds (named, where libFuzzer names its inputs by their SHA-1) always stay.  So the
# seeds keep what the long run reached, and scripts/fuzz.sh's short runs in CI spend
# at most about a second running them.
# usage: scripts/fuzz-corpus.sh NAME GROWN_DIR... [-- BUDGET_MS]
set -eu
cd "$(dirname "$0")/.."
name=$1
shift
grown=""
budget=1200
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then budget=$2; break; fi
  grown="$grown $(cd "$1" && pwd)"
  shift
done
harness=$PWD/build-fuzz/bin/fuzz_$name
[ -x "$harness" ] || { echo "build the harnesses first (scripts/fuzz.sh builds them)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/merged" "$work/cover"
cp fuzz/corpus/"$name"/* "$work/merged/"
# shellcheck disable=SC2086
"$harness" -merge=1 -timeout=10 -rss_limit_mb=2048 "$work/merged" $grown >"$work/merge.log" 2>&1
"$harness" -set_cover_merge=1 -merge_control_file="$work/control" -timeout=10 -rss_limit_mb=2048 \
  "$work/cover" "$work/merged" >"$work/cover.log" 2>&1
# Each input's running time, from the harness run over the files one by one.
"$harness" "$work"/merged/* 2>&1 | grep '^Executed ' >"$work/times"
/usr/bin/python3 - "$work/control" "$work/times" "$work/chosen" "$budget" <<'EOF'
import os, re, sys
control, times, chosen_file, budget = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
lines = open(control).read().split("\n")
count = int(lines[0])
files = lines[2:2 + count]
features = {}
for line in lines[2 + count:]:
    if line.startswith("FT "):
        parts = line.split()
        features[int(parts[1])] = set(map(int, parts[2:]))
cost = {}
for line in open(times):
    parts = line.split()  # Executed PATH in N ms
    cost[parts[1]] = max(float(parts[3]), 0.5)
every = set().union(*features.values())
left, chosen, spent = set(every), [], 0.0
for i, path in enumerate(files):
    if i in features and not re.fullmatch("[0-9a-f]{40}", os.path.basename(path)):
        chosen.append(i)
        spent += cost[path]
        left -= features[i]
while left:
    best, best_value = None, 0.0
    for i, f in features.items():
        gained = len(f & left)
        if gained and gained / cost[files[i]] > best_value:
            best, best_value = i, gained / cost[files[i]]
    if best is None or spent + cost[files[best]] > budget:
        break
    chosen.append(best)
    spent += cost[files[best]]
    left -= features[best]
open(chosen_file, "w").write("\n".join(files[i] for i in chosen) + "\n")
print(f"{len(files)} inputs merged; kept {len(chosen)}, {spent:.0f} ms, "
      f"{len(every) - len(left)} of {len(every)} features")
EOF
rm -f fuzz/corpus/"$name"/*
while read -r path; do cp "$path" fuzz/corpus/"$name"/; done <"$work/chosen"
