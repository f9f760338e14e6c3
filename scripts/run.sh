#!/usr/bin/env bash
# Builds skarvell.exe and starts it (under Wine on Linux). Without a display it
# starts a virtual one, saves a screenshot of the window and says where.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" run
out="${SKARVELL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$out/app" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKARVELL_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out/app" --target skarvell -j "$(nproc)"
exe="$out/app/src/desktop/skarvell.exe"
echo "Built $exe"

build="$out/app"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  export SKARVELL_KEEP_DISPLAY=1
fi
# shellcheck source=scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
skarvell_wine_env
if [ -n "${SKARVELL_KEEP_DISPLAY:-}" ]; then
  exec wine "$exe"
fi
trap skarvell_wine_stop EXIT
wine "$exe" &
app=$!
sleep "${SKARVELL_SCREENSHOT_DELAY:-4}"
shot="$out/skarvell-screenshot.png"
xwd -root -silent | convert xwd:- "$shot"
echo "No display here: Skarvell ran on a virtual display; screenshot saved to $shot"
kill "$app" 2>/dev/null || true
