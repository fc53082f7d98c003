#!/usr/bin/env bash
# Sets up a Debian machine with the packages the program needs, builds the program with its artwork, its icon,
# its cabinet library and its user manual (all that `cmake --install build` installs), and starts it. The tests
# and the benchmarks are neither configured nor built (scripts/run-tests.sh builds and runs them).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAVIN_BUILD_TESTS=OFF -DPYRAVIN_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)" --target marrowind cabinet-archives kavaro-resources kavaro-icon user-manual
# The built-in cabinet archives and the resource archives are written into the build tree.
export PYRAVIN_COMMON_DATA_DIR="${PYRAVIN_COMMON_DATA_DIR:-$PWD/build/share}"

# The build writes the user manual into build/share/doc/marrowind, where the program finds it ("?" in the
# header); it also goes where an installer would put it, "QVN/Veloria/Marrowind/Manual" in the documents folder
# (PYRAVIN_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR unless PYRAVIN_HOME is set, else "Documents" in the home
# folder), which the program reads first: renewed there when the build's differs.
home="${PYRAVIN_HOME:-${HOME}}"
documents="${PYRAVIN_DOCUMENTS_DIR:-}"
if [ -z "$documents" ] && [ -z "${PYRAVIN_HOME:-}" ]; then
    documents="${XDG_DOCUMENTS_DIR:-}"
fi
documents="${documents:-$home/Documents}"
built="build/share/doc/marrowind/QVN Veloria - Marrowind - User Manual.pdf"
manual="$documents/QVN/Veloria/Marrowind/Manual/QVN Veloria - Marrowind - User Manual.pdf"
if ! cmp -s "$built" "$manual"; then
    mkdir -p "$(dirname "$manual")"
    cp "$built" "$manual"
fi

exec build/Source/marrowind "$@"
