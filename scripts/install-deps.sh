#!/bin/sh
# Installs the Debian 12 packages the build, the programs and the tests need.  As root
# it runs apt-get; otherwise it prints the apt-get line to run and fails when
# something is missing.
set -eu
packages="g++ cmake ninja-build pkg-config libsdl2-dev libncurses-dev libpng-dev libstb-dev
libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
xvfb xauth xdotool x11-apps imagemagick tmux
libcairo2-dev libfontconfig-dev libsixel-dev fonts-dejavu-core libxml2-dev xdg-user-dirs"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >/dev/null
else
  echo "These packages are missing:$missing"
  echo "Install them as root with:"
  echo "  $line"
  exit 1
fi
