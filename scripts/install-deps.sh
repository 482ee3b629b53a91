#!/usr/bin/env bash
# Installs the Debian packages a command needs, only those missing:
#   install-deps.sh            what building and running the program need (the run and build commands)
#   install-deps.sh --package  and what making its Debian package needs (the package command)
#   install-deps.sh --tests    and what the tests use besides (the test command)
set -euo pipefail

# Building: the compiler, CMake and Ninja, Qt's and the libraries' development packages, Qt's
# translation tools. Running: Qt's window-system plugins, its SQLite driver, its own Chinese, a font
# with the Chinese characters, and xdg-utils, through which files, folders and addresses open.
build_and_run=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-multimedia-dev libqt6multimedia6
  libgumbo-dev zlib1g-dev libbrotli-dev
  libpoppler-qt6-dev libpoppler-private-dev libseccomp-dev
  qt6-webengine-dev
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libqt6sql6-sqlite
  fonts-noto-cjk
  xdg-utils
)
# cpack's Debian generator reads the program's libraries (dpkg-shlibdeps) and its files' kinds (file).
package=(dpkg-dev file)
# The desktop's validators, the readers of the reference exports (bibutils, bibtexparser, pybtex,
# JabRef, pandoc's citeproc), real proxies and a real web server (tinyproxy, squid, nginx, with openssl
# for a certificate of the test's own), an X server with a window manager for the on-screen checks, a
# private session bus (dbus-run-session), and Debian's package checker.
tests=(
  desktop-file-utils appstream
  bibutils python3-bibtexparser python3-pybtex jabref pandoc
  tinyproxy-bin squid nginx-light openssl
  xvfb openbox x11-utils procps
  dbus-daemon
  lintian
)

packages=("${build_and_run[@]}")
case "${1:-}" in
  "") ;;
  --package) packages+=("${package[@]}") ;;
  --tests) packages+=("${package[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [--package | --tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q -o DPkg::Lock::Timeout=600
$sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
