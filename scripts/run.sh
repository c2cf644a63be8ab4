#!/bin/sh
# The run command: installs what is missing, builds the programs it runs (showing the
# build's progress), makes the demo installation in build/demo and starts the system on
# it in this terminal: the launcher hands over to the menu, from which every function
# starts; the market timing screen's chart opens in a window, or in a terminal that
# draws sixel images.  Without a desktop it says so once the menu has ended.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
echo "Building the programs (the first build takes a minute)..."
cmake --build --preset default --target launcher menu timing setup demo_install kel message_files prnview
scripts/make-demo.sh build/demo
cd build/demo
status=0
../bin/launcher || status=$?
# Said once the menu has given the terminal back, where it stays to be read.
if [ -z "${QOR_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical desktop was reachable here (DISPLAY and WAYLAND_DISPLAY are unset), so the market" \
       "timing screen draws its chart only in a terminal that draws sixel images (xterm -ti vt340, foot," \
       "mlterm, WezTerm); every other function works in this terminal."
fi
exit "$status"
