#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent and non-interactive; run as root or through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    juce-modules-source
    xdg-utils # xdg-open: the desktop's viewer for the user manual and the update download
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libgl-dev libcurl4-openssl-dev zlib1g-dev libpng-dev libjpeg-dev
    libsqlcipher-dev libssl-dev libsoxr-dev nlohmann-json3-dev libconcurrentqueue-dev
    python3-numpy python3-scipy python3-matplotlib python3-fonttools sox zip locales clang libclang-rt-dev
    xvfb xauth xdotool imagemagick jackd2 fonts-inter fonts-dseg fonts-dejavu-core desktop-file-utils
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi
