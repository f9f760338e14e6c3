# Sourced by the scripts: a virtual display (unless one is usable already),
# a private Wine prefix that treats windows as unmanaged, and a persistent
# wineserver so that each Wine start takes a moment only.
# Expects: $build (a folder for the prefix and the display's files).
skarvell_wine_env() {
  export WINEDEBUG=-all
  export WINEPREFIX="$build/wineprefix"
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ -z "${SKARVELL_KEEP_DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    exec 9>"$build/xvfb.display"
    Xvfb -displayfd 9 -screen 0 1600x1000x24 -nolisten tcp >"$build/xvfb.log" 2>&1 &
    SKARVELL_XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -s "$build/xvfb.display" ] && break
      sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$build/xvfb.display")"
  fi
  local fresh=0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    fresh=1
  fi
  if [ "$fresh" = 1 ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
  fi
  # A crashing test program ends at once with its exception code instead of
  # waiting on the crash debugger (which can hang a run until its time-out).
  # (Set on every start: a new prefix writes its registry files late.)
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "" /f >/dev/null 2>&1 || true
  # The persistent server writes its own diagnostics to a log of its own.
  wineserver -p >"$build/wineserver.log" 2>&1 </dev/null || true
  # Start the prefix's services and desktop process now, detached from every
  # pipe: Wine keeps them for the life of the persistent server, and one that
  # inherited a test runner's output pipe would keep that runner waiting.
  wineboot >/dev/null 2>&1 </dev/null || true
  wine rundll32 user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null || true
}

skarvell_wine_stop() {
  wineserver -k 2>/dev/null || true
  if [ -n "${SKARVELL_XVFB_PID:-}" ]; then kill "$SKARVELL_XVFB_PID" 2>/dev/null || true; fi
}
