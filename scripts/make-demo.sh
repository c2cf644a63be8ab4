#!/bin/sh
# Makes (or refreshes) the demo installation in a folder: the parameter file of a new
# installation, the message files, and the data folder QOR/DATA.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build/demo}
bin=build/bin
mkdir -p "$dir"
"$bin/demo_install" "$dir"
cp "$bin/ZADERE1.DAZ" "$bin/KEL.MSG" "$bin/QORLIB.MSG" "$dir/"
