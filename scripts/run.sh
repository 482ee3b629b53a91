#!/usr/bin/env bash
# Builds the app and launches it; installs only what building and running it need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" Lunovex
exec "${BUILD_DIR:-$root/build}/Lunovex" "$@"
