#!/bin/sh
# The run command: installs what is missing, builds the programs it runs (showing the
# build's progress), makes the demo installation in build/demo and starts the system on
# it in this terminal: the launcher hands over to the menu, from which every function
# starts; the market timing screen's chart opens in a window.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
echo "Building the programs (the first build takes a minute)..."
cmake --build --preset default --target launcher menu timing setup demo_install kel message_files prnview
scripts/make-demo.sh build/demo
if [ -z "${QOR_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical desktop is reachable here (DISPLAY or WAYLAND_DISPLAY), so the market" \
       "timing screen, which draws its chart in a window, opens from the menu only in a terminal that draws" \
       "sixel images, with QOR_GRAPHICS=sixel; every other function can."
fi
cd build/demo
exec ../bin/launcher
