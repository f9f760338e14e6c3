#!/usr/bin/env bash
# Runs a GUI test program under Wine with the display at another DPI:
#   at_dpi.sh DPI PROGRAM [ARGUMENTS...]
# The DPI is a setting of a whole Wine prefix (LogPixels), and other tests run
# in the shared prefix at the same time; so the test gets a prefix of its own,
# copied from the shared one, with a wine server and a display of its own. The
# display is large enough for the main window at twice its 96-DPI size, or
# SKARVELL_TEST_SCREEN (WIDTHxHEIGHT) when that is set.
set -euo pipefail
dpi="$1"; program="$2"; shift 2
shared="${WINEPREFIX:?the shared Wine prefix (scripts/wine-env.sh)}"
prefix="${shared}-dpi${dpi}"
export WINEDEBUG="${WINEDEBUG:--all}"

if [ ! -f "$prefix/.skarvell-dpi" ]; then
  rm -rf "$prefix"
  # The shared server may be writing its registry as we copy: a half-written
  # file would be re-read below, so the copy is checked before it is kept.
  cp -a "$shared" "$prefix"
  grep -q '^WINE REGISTRY' "$prefix/user.reg" && grep -q '^WINE REGISTRY' "$prefix/system.reg"
  touch "$prefix/.skarvell-dpi"
fi
export WINEPREFIX="$prefix"

display_file="$prefix.display"
rm -f "$display_file"
exec 9>"$display_file"
Xvfb -displayfd 9 -screen 0 "${SKARVELL_TEST_SCREEN:-3300x2200}x24" -nolisten tcp >"$prefix.xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$display_file" ] && break
  sleep 0.05
done
[ -s "$display_file" ] || { echo "no display"; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"

# Both places Wine has read the DPI from over its versions.
timeout 120 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
timeout 120 wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# The setting is read when the server starts: a fresh one for the test.
timeout 30 wineserver -k 2>/dev/null || true
timeout 30 wineserver -w 2>/dev/null || true
wineserver -p >"$prefix.wineserver.log" 2>&1 </dev/null || true
timeout 120 wineboot >/dev/null 2>&1 </dev/null || true
timeout 60 wine rundll32 user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null || true

SKARVELL_TEST_DPI="$dpi" timeout 600 wine "$program" "$@"
