#!/usr/bin/env bash
# Builds the cabinet archive reader's libFuzzer harness with clang (address and undefined-behaviour
# sanitizers) and runs it for the given number of seconds (default 60) from a seed corpus: a good archive,
# its description alone and one of its entries alone, in the harness's four input forms.
# Usage: run-cabinet-archive-fuzzer.sh [seconds]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
work="${TMPDIR:-/tmp}/pyravin-cabinet-archive-fuzz"
mkdir -p "$work/corpus" "$work/objects"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I"$root/modules" -I"$root/src/includes"
    -I"$root/Source" -I"$root/tools")
sources=("$root/tools/fuzz/CabinetArchiveFuzzer.cpp" "$root/Source/cabinet/KavaroCabinet.cpp"
    "$root/tools/cabinets/ZipWriter.cpp" "$root/src/includes/models/vevizu4/RadialIR4DCabinetIRHandler.cpp"
    "$root/modules/pyravin_audio/files/AudioFile.cpp")
while IFS= read -r file; do sources+=("$file"); done < <(find "$root/modules/pyravin_core" -name '*.cpp' | sort)
# Compiled side by side, one compiler per core.
objects=()
arguments=()
for source in "${sources[@]}"; do
    object="$work/objects/$(echo "${source#"$root"/}" | tr '/' '_').o"
    arguments+=(-c "$source" -o "$object")
    objects+=("$object")
done
printf '%s\0' "${arguments[@]}" | xargs -0 -n 4 -P "$(nproc)" clang++ "${flags[@]}"
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" -lz -lpthread -o "$work/cabinet-archive-fuzzer"

# Seeds: the reader tests' good archive whole (form 0), its description (form 1), one entry (form 2), and
# description and entry together (form 3).
/usr/bin/python3 "$root/tests/Source/cabinet/reference/make_cabinet_archives.py" "$work/archives" >/dev/null
/usr/bin/python3 - "$work/archives/good.kvc" "$work/corpus" <<'PY'
import sys, zipfile
archive, corpus = sys.argv[1], sys.argv[2]
data = open(archive, "rb").read()
with zipfile.ZipFile(archive) as z:
    config = z.read("Config.json")
    entry = z.read([n for n in z.namelist() if n.startswith("P")][0])
for name, seed in (("archive", b"\0" + data), ("config", b"\1" + config), ("entry", b"\2" + entry),
                   ("both", b"\3" + config + b"\0" + entry)):
    open(f"{corpus}/{name}", "wb").write(seed)
PY

cd "$work"
./cabinet-archive-fuzzer -max_total_time="${1:-60}" -max_len=16384 -rss_limit_mb=2048 corpus
