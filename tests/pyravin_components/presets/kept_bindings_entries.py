"""Checks with Python's json that a global MIDI bindings file the program wrote keeps what it cannot use.

Usage: kept_bindings_entries.py WRITTEN ORIGINAL ARRAY=LENGTH:INDEX,INDEX... [ARRAY=...]

For each array named ("CC", "PC"), the written file's array has LENGTH entries and ends with the original's
entries at the given indexes (0 based), in that order and equal as Python reads them; every member of the
original other than "CC" and "PC" is in the written file with an equal value. Exits 1 and says why otherwise.
"""

import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main():
    written, original = load(sys.argv[1]), load(sys.argv[2])
    problems = []
    for spec in sys.argv[3:]:
        name, rest = spec.split("=")
        length, indexes = rest.split(":")
        kept = [original[name][int(i)] for i in indexes.split(",") if i]
        entries = written.get(name, [])
        if len(entries) != int(length):
            problems.append(f"{name} holds {len(entries)} entries, not {length}: {entries}")
        elif kept and entries[-len(kept):] != kept:
            problems.append(f"{name} ends with {entries[-len(kept):]}, not {kept}")
    for name, value in original.items():
        if name not in ("CC", "PC") and written.get(name) != value:
            problems.append(f"member {name!r} is {written.get(name)!r}, not {value!r}")
    if problems:
        print("; ".join(problems))
        sys.exit(1)


if __name__ == "__main__":
    main()
