#!/bin/sh
# The run command: installs what is missing, builds the programs it runs (showing the
# build's progress), makes the demo installation in build/demo and starts the market
# timing screen on it in this terminal; its chart opens in a window, or without a desktop
# in the terminal itself where it draws sixel images.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
echo "Building the programs (the first build takes a minute)..."
cmake --build --preset default --target timing demo_install kel message_files prnview
scripts/make-demo.sh build/demo
cd build/demo
today=$(../bin/demo_install --today)
if [ -z "${QOR_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop for the chart's window: a terminal that draws sixel images shows the chart
  # itself; any other gets one line from the program (status 2), and a way on from here.
  status=0
  ../bin/timing S "$today" 0 5 3 5 1 || status=$?
  if [ "$status" = 2 ]; then
    echo "Run scripts/run.sh in a terminal of a desktop or in one that draws sixel images" \
         "(xterm -ti vt340, foot, WezTerm), or enter market days without one:" \
         "cd build/demo && ../bin/timing S \$(../bin/demo_install --today) 0 2 3 5 1"
  fi
  exit "$status"
fi
exec ../bin/timing S "$today" 0 5 3 5 1
