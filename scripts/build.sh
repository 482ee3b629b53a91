#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR), installing the missing packages that building and
# running need first. Builds the targets named (`build.sh Lunovex`), or everything.
# LUNOVEX_SANITIZE=ON builds with AddressSanitizer and UBSan (into build-sanitize/ by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

sanitize="${LUNOVEX_SANITIZE:-OFF}"
default_dir="$root/build"
[ "$sanitize" = "ON" ] && default_dir="$root/build-sanitize"
build_dir="${BUILD_DIR:-$default_dir}"

# A compiler cache, where the machine has one, makes a second tree (a clean clone, another branch)
# build in minutes rather than a quarter of an hour; nothing needs it.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Paths inside the tree are hashed relative to it, so that a tree elsewhere finds what this one made.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi

cmake -S "$root" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DLUNOVEX_SANITIZE="$sanitize" "${launcher[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
