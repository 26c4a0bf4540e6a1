#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need, only when one is missing.
set -euo pipefail

PKGS=(cmake g++ ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev qt6-multimedia-dev
      gstreamer1.0-plugins-base
      libxslt1-dev libxml2-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev
      libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev qt6-l10n-tools
      socat sqlite3 xvfb xauth xdotool imagemagick python3-aiosmtpd espeak-ng libespeak-ng-dev sox
      pulseaudio pulseaudio-utils fonts-dejavu-core libxkbcommon-dev clang-format
      chromium qt6-translations-l10n)

missing=()
for p in "${PKGS[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
