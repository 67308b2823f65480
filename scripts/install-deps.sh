#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent and non-interactive; safe to run on every build.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
    qt6-multimedia-dev gstreamer1.0-plugins-good
    libhunspell-dev hunspell-en-us libsndfile1-dev libchm-dev
    libsqlite3-dev libsodium-dev libcurl4-openssl-dev libboost-stacktrace-dev
    libzip-dev
    tdsodbc unixodbc-dev postgresql libpq-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    binutils xdg-utils
    xvfb xdotool imagemagick poppler-utils
    pulseaudio
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
