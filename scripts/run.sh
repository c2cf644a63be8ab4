#!/bin/sh
# The run command: installs what is missing, builds, makes the demo installation in
# build/demo and starts the system on it in this terminal.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default >/dev/null
scripts/make-demo.sh build/demo
cd build/demo
today=$(../bin/demo_install --today)
exec ../bin/timing S "$today" 0 5 3 5 1
