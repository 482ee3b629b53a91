#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need, only those missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-multimedia-dev libqt6multimedia6
  libgumbo-dev zlib1g-dev libbrotli-dev
  libpoppler-qt6-dev libpoppler-private-dev
  qt6-webengine-dev
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libqt6sql6-sqlite
  fonts-noto-cjk
  dpkg-dev file
  desktop-file-utils appstream
  bibutils python3-bibtexparser python3-pybtex jabref
  tinyproxy-bin
  xvfb openbox x11-utils procps
)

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
