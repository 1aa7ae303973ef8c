#!/usr/bin/env bash
# Installs what the build needs when it is missing. As root it uses apt-get;
# otherwise it prints the package names to install.
set -euo pipefail
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev ccache libsdl2-dev libbenchmark-dev python3 xvfb python3-xlib xdotool netpbm clang espeak-ng; do
  have_pkg "$p" || need+=("$p")
done
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
else
  echo "Please install these packages (as root): apt-get install ${need[*]}" >&2
  # Only the SDL2, ccache, benchmark, window-test, picture-tool and clang packages are optional.
  for p in "${need[@]}"; do
    case "$p" in libsdl2-dev|ccache|libbenchmark-dev|xvfb|python3-xlib|xdotool|netpbm|clang|espeak-ng) ;; *) exit 1 ;; esac
  done
fi
