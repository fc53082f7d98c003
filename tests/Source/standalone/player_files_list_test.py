"""Every player file the program names is one of its list: each PlayerFile constant that the header of the
player's files defines is in PlayerFiles::all, once, as the list the build writes for these tests shows it
(the list the start's sweep, the framework's access and these tests follow). Run as
python3 player_files_list_test.py PLAYERFILES_H, with MARROWIND_PLAYER_FILES naming the built list."""

import json
import os
import re
import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        header = f.read()
    with open(os.environ["MARROWIND_PLAYER_FILES"], encoding="utf-8") as f:
        listed = json.load(f)["files"]
    constants = re.findall(r'\bconstexpr\s+PlayerFile\s+(\w+)\s*\{\s*\.key\s*=\s*"([^"]*)"', header)
    failures = []
    if len(constants) < 2:
        failures.append(f"the header defines {len(constants)} player files: is it still PlayerFiles.h?")
    for name, key in constants:
        if key not in listed:
            failures.append(f"PlayerFiles::{name} (key {key!r}) is missing from PlayerFiles::all")
    keys = [key for _, key in constants]
    for key in sorted(set(k for k in keys if keys.count(k) > 1)):
        failures.append(f"two player files have the key {key!r}")
    # The built list holds as many files as there are constants: none listed twice, none from elsewhere.
    if len(listed) != len(constants):
        failures.append(f"PlayerFiles::all lists {len(listed)} files, the header defines {len(constants)}")
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        return 1
    print(f"{len(constants)} player files, every one in the list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
