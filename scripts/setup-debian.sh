#!/usr/bin/env bash
# Installs the Debian packages the program needs to be built and played (scripts/run-app.sh): the compiler and
# build tools, JUCE's sources and the libraries the program links, and what the build's generators use for
# the artwork, the cabinet library and the user manual.
#   --tests   also the packages of the tests, the benchmarks, the sanitizer builds, the fuzzers and the
#             developer tools (scripts/run-tests.sh)
# Idempotent and non-interactive; run as root or through sudo. When neither works, it says how to run it
# as root.
set -euo pipefail

with_tests=false
case "${1:-}" in
    "") ;;
    --tests) with_tests=true ;;
    *)
        echo "usage: $0 [--tests]" >&2
        exit 2
        ;;
esac

# The program, its artwork, its cabinet library and its user manual.
packages=(
    build-essential cmake ninja-build pkg-config git # git: the date on the manual's cover
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libcurl4-openssl-dev zlib1g-dev libpng-dev libjpeg-dev
    libsqlcipher-dev libssl-dev libsoxr-dev nlohmann-json3-dev libconcurrentqueue-dev
    fonts-inter fonts-dseg # the faces the program embeds
    xdg-utils              # xdg-open: the desktop's viewer for the user manual
    xvfb                   # the private X server the manual's pictures are painted on
    python3 python3-fonttools fonts-dejavu-core # the manual's generator and its text face
    # fontTools needs either SciPy or munkres, and apt takes SciPy (with Boost and OpenBLAS, 370 MB) unless
    # munkres is asked for.
    python3-munkres
)

# The tests, the benchmarks, the sanitizer builds and the fuzzers, and the tools beside them.
test_packages=(
    ccache libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libgl-dev
    python3-numpy python3-scipy python3-matplotlib sox zip locales clang libclang-rt-dev
    xauth xdotool imagemagick jackd2 desktop-file-utils
)

if $with_tests; then
    packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    # Without sudo, or when sudo refuses this user (a Debian installed with a root password puts the first user
    # in no sudo group), root's password still does it: say how, rather than end on sudo's error.
    if ! command -v sudo >/dev/null 2>&1 || ! sudo -v; then
        script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
        printf -v command 'bash %q' "$script"
        if $with_tests; then
            command+=" --tests"
        fi
        if [[ "$command" == *"'"* ]]; then
            printf -v shown 'su - -c %q' "$command"
        else
            shown="su - -c '$command'"
        fi
        {
            echo
            echo "These Debian packages are missing, and installing them needs root:"
            echo "    ${missing[*]}"
            echo "sudo is not installed or does not let you use it. Run this as root (su asks for root's password),"
            echo "then start this command again:"
            echo "    $shown"
        } >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
