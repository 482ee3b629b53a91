#!/usr/bin/env bash
# Runs a test on an X display of its own with a window manager, for what only a window manager
# shows (a window maximised on the screen): Xvfb at 1600x1000 (or LUNOVEX_TEST_SCREEN) with openbox,
# both gone afterwards.
#   on-screen.sh <test executable> [test functions...]
set -euo pipefail
xvfb="" wm=""
trap 'kill $wm $xvfb 2>/dev/null || true; wait 2>/dev/null || true' EXIT
# Xvfb picks a free display and writes its number once it listens; it comes through a pipe, so that
# nothing is left behind when ctest kills a test that ran out of time.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 "${LUNOVEX_TEST_SCREEN:-1600x1000}x24" -nolisten tcp 2>/dev/null)
xvfb=$!
number=""
# Until Xvfb names its display or ends (the pipe closes); a busy machine may take a while.
read -r -t 120 number <&3 || true
exec 3<&-
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
openbox >/dev/null 2>&1 &
wm=$!
# The window manager owns the screen before the windows come; without one the checks mean nothing.
hasWindowManager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# Until it has taken the screen, or has ended without (not there, or refused).
until hasWindowManager || ! kill -0 "$wm" 2>/dev/null || ((SECONDS > 120)); do sleep 0.1; done
hasWindowManager || { echo "no window manager took the screen (openbox, xprop)" >&2; exit 1; }
LUNOVEX_TEST_DISPLAY="$DISPLAY" "$@"
