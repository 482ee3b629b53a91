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

TMPDIR="$scratch/tmp" setsid bash -c 'echo $$ >"$1"; exec "$2" sleep 60' - "$scratch/run" "$here/on-screen.sh" &
for _ in $(seq 100); do [ -s "$scratch/run" ] && break; sleep 0.1; done
run="$(cat "$scratch/run")"
# Xvfb and openbox may take a while to come up on a busy machine.
for _ in $(seq 600); do pgrep -s "$run" -x sleep >/dev/null && break; sleep 0.1; done
pgrep -s "$run" -x sleep >/dev/null || { echo "FAIL: the test never started" >&2; exit 1; }
kill -KILL -- "-$run"
wait 2>/dev/null || true
left="$(ls -A "$scratch/tmp")"
[ -z "$left" ] || { echo "FAIL: left behind: $left" >&2; exit 1; }
echo "on-screen.sh: fails without a window manager, leaves nothing when killed"
