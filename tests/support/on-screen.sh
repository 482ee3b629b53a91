#!/usr/bin/env bash
# Runs a test on an X display of its own with a window manager, for what only a window manager
# shows (a window maximised on the screen): Xvfb at 1600x1000 with openbox, both gone afterwards.
#   on-screen.sh <test executable> [test functions...]
set -euo pipefail
numberFile="$(mktemp)"
xvfb="" wm=""
trap 'kill $wm $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -f "$numberFile"' EXIT
# Xvfb picks a free display and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$numberFile" ] && break; sleep 0.1; done
[ -s "$numberFile" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$numberFile")"
openbox >/dev/null 2>&1 &
wm=$!
# The window manager owns the screen before the windows come.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
LUNOVEX_TEST_DISPLAY="$DISPLAY" "$@"
