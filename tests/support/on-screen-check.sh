#!/usr/bin/env bash
# Checks on-screen.sh itself: without a window manager it fails and says so, and a run killed the way
# ctest ends a test that ran out of time (its whole process group, at once) leaves no file behind.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A PATH with what the script needs, but no openbox.
mkdir "$scratch/bin" "$scratch/tmp"
for tool in env bash seq sleep grep head mktemp rm xprop Xvfb xkbcomp true; do
    ln -s "$(command -v "$tool")" "$scratch/bin/"
done
if PATH="$scratch/bin" "$here/on-screen.sh" true 2>"$scratch/err"; then
    echo "FAIL: ran without a window manager" >&2
    exit 1
fi
grep -q "window manager" "$scratch/err" || { echo "FAIL: no word of the window manager:" >&2; cat "$scratch/err" >&2; exit 1; }

# The test the run starts: one that lasts until it is killed, told from the script's own pauses.
test=(sleep 3600)
run=""
trap '{ [ -z "$run" ] || kill -KILL -- "-$run" 2>/dev/null || true; }; rm -rf "$scratch"' EXIT
TMPDIR="$scratch/tmp" setsid bash -c 'echo $$ >"$1"; shift; exec "$@"' - "$scratch/run" "$here/on-screen.sh" "${test[@]}" &
starter=$!
# Until the run has named its session, or has ended without.
until [ -s "$scratch/run" ] || ! kill -0 "$starter" 2>/dev/null; do sleep 0.1; done
[ -s "$scratch/run" ] || { echo "FAIL: the run did not start" >&2; exit 1; }
run="$(cat "$scratch/run")"
# Until the test runs, or the run has ended without starting it: Xvfb and openbox may take a while
# to come up on a busy machine.
started() { pgrep -s "$run" -f -x "${test[*]}" >/dev/null; }
until started || ! kill -0 "$run" 2>/dev/null || ((SECONDS > 600)); do sleep 0.1; done
started || { echo "FAIL: the test never started" >&2; exit 1; }
kill -KILL -- "-$run"
wait 2>/dev/null || true
left="$(ls -A "$scratch/tmp")"
[ -z "$left" ] || { echo "FAIL: left behind: $left" >&2; exit 1; }
echo "on-screen.sh: fails without a window manager, leaves nothing when killed"
