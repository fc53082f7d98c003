#!/usr/bin/env bash
# Sets up a Debian machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target marrowind cabinet-archives kavaro-resources
# The built-in cabinet archives and the resource archives are written into the build tree.
export PYRAVIN_COMMON_DATA_DIR="${PYRAVIN_COMMON_DATA_DIR:-$PWD/build/share}"
exec build/Source/marrowind "$@"
