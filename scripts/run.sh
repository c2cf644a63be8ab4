#!/bin/sh
# The run command: installs what is missing, builds the programs it runs (showing the
# build's progress), makes the demo installation in build/demo and starts the market
# timing screen on it in this terminal; its chart opens in a window.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
echo "Building the programs (the first build takes a minute)..."
cmake --build --preset default --target timing demo_install kel message_files prnview
scripts/make-demo.sh build/demo
if [ -z "${QOR_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The market timing screen draws its chart in a window, and no graphical desktop is" \
       "reachable here (DISPLAY or WAYLAND_DISPLAY): run scripts/run.sh in a terminal of a desktop," \
       "or enter market days without one: cd build/demo && ../bin/timing S \$(../bin/demo_install --today) 0 2 3 5 1"
  exit 1
fi
cd build/demo
today=$(../bin/demo_install --today)
exec ../bin/timing S "$today" 0 5 3 5 1
