#!/bin/sh
# Makes (or refreshes) the demo installation in a folder: the parameter file of a new
# installation with this year's holidays, the message files, and the data folder
# QOR/DATA with a synthetic market history (kel demo) of three years up to the last
# trading day before today.  A history that is already there is kept, with whatever was
# entered into it; delete QOR/DATA/KEL.HST to get a fresh one.  QOR_TODAY=MM/DD/YYYY
# sets "today" here too.
# usage: scripts/make-demo.sh [DIR [BIN_DIR]]   (default build/demo and build/bin)
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build/demo}
bin=${2:-build/bin}
mkdir -p "$dir"
if [ -n "${QOR_TODAY:-}" ]; then
  today=$(echo "$QOR_TODAY" | awk -F/ '{ printf "%s-%s-%s", $3, $1, $2 }')
else
  today=$(date +%Y-%m-%d)
fi
# This year's exchange holidays, so that no program starts with the outdated-holiday warning.
"$bin/demo_install" "$dir" --holidays-of "$(date -d "$today" +%Y)"
cp "$bin/ZADERE1.DAZ" "$bin/KEL.MSG" "$bin/QORLIB.MSG" "$dir/"
if [ ! -e "$dir/QOR/DATA/KEL.HST" ]; then
  to=$(date -d "$today -1 day" +%Y-%m-%d)
  from=$(date -d "$today -3 years" +%Y-%m-%d)
  "$bin/kel" demo --data "$dir/QOR/DATA" --from "$from" --to "$to" >/dev/null
fi
