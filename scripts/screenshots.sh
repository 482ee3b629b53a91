#!/usr/bin/env bash
# Makes the README's pictures anew from the program itself on the sample site, each window framed by
# a window manager (Xvfb with openbox, on a display of their own): in Chinese, and the English
# download window in English.
#   scripts/screenshots.sh                  the README's pictures, into docs/
#   scripts/screenshots.sh FOLDER 800x600   every picture in both languages, each window taking a
#                                           screen of that size, into FOLDER: a look at a small screen
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" lunovex-screenshots lunovex-pdf-helper
build_dir="${BUILD_DIR:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# take <language> <folder> [screen]
take() {
    mkdir -p "$2"
    LUNOVEX_TEST_LANGUAGE="$1" LUNOVEX_SCREENSHOTS="$(cd "$2" && pwd)" LUNOVEX_SCREENSHOT_SIZE="${3:-}" \
        LUNOVEX_TEST_SCREEN="${3:-1600x1000}" "$root/tests/support/on-screen.sh" "$build_dir/tests/lunovex-screenshots"
}

if [ $# -ge 1 ]; then
    take zh "$1" "${2:-}"
    take en "$1" "${2:-}"
    exit 0
fi
take zh "$work"
take en "$work"
for picture in start-window search-window login-panel download-window cache-viewer download-window-en; do
    cp "$work/$picture.png" "$root/docs/$picture.png"
done
echo "The pictures in docs/ are made anew: look at them before you commit them."
