#!/usr/bin/env bash
# Builds the Debian package: a build with debug symbols into build-package/ and `cpack -G DEB` there,
# which leaves build-package/lunovex_<version>_<arch>.deb, its program stripped, and beside it the debug
# package lunovex-dbgsym_<version>_<arch>.deb. Install it with `sudo apt install ./build-package/lunovex_*.deb`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --package
build_dir="${BUILD_DIR:-$root/build-package}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DLUNOVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/lunovex_*.deb "$build_dir"/lunovex-dbgsym_*.deb
