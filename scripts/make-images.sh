#!/bin/sh
# Makes the README's pictures from a built tree: the market timing screen and the chart
# printout of the demo installation, with "today" pinned to 12/22/2026, each drawn by
# the system itself (the headless display's snapshot of the screen, and prnview's
# picture of the printout's printer stream).  Every run gives the same bytes; the test
# suite runs this script into a scratch folder and compares its pictures with
# docs/images/, so run it again after a change that alters either picture.
# usage: scripts/make-images.sh [BIN_DIR [OUT_DIR]]   (default build/bin and docs/images)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# Folders named on the command line are taken from where the script was called.
bin=$(cd "${1:-$root/build/bin}" && pwd)
out=${2:-$root/docs/images}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"

# None of the caller's host settings may reach the programs: the pictures depend on
# nothing but the build.
for name in $(env | sed -n 's/^\(QOR_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$name"; done
export QOR_TODAY=12/22/2026 QOR_DISPLAY=headless

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/snap"
export QOR_SNAPSHOT_DIR="$work/snap"

# The demo installation as scripts/run.sh makes it: this year's holidays and three
# synthetic years up to 12/21/2026.
scripts/make-demo.sh "$work/demo" "$bin"
cd "$work/demo"
today=$("$bin/demo_install" --today)

# The screen: the cursor 109 market days back on 07/17/26, the day of the summer's
# highest high, which the rules rate 0 up and 100 down, with the fall that followed to
# its right; the advance/decline line (five indicators below the preselected Phase) in
# the panel.
QOR_KEYS='Left 9 9 9 9 9 9 9 9 9 9 9 9 Down Down Down Down Down @snap:screen Esc' \
  "$bin/timing" S "$today" 0 5 3 5 1 </dev/null >/dev/null
cp "$work/snap/screen.png" "$out/market-timing-screen.png"

# The printout on a LaserJet: the printer type typed on the system parameter screen, as
# a user would, then function 3 into a file (a key leaves its report of where the
# stream went) and prnview's picture of it.
QOR_KEYS='Down Down HPL Esc' "$bin/setup" S "$today" 1 1 3 5 1 </dev/null >/dev/null
QOR_KEYS='Esc' QOR_LPT1="$work/chart.prn" "$bin/timing" S "$today" 0 3 3 5 1 </dev/null >/dev/null
"$bin/prnview" "$work/chart.prn" -o "$out/chart-printout.png"
