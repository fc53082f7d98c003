"""Starts the program as a user would, with the temporary files that killed saves leave lying beside the bank
files, the global MIDI bindings file, the settings file and the service's session file and its key (a killed
save of the session leaves a part of its sealed bytes, readable by the user only), among files of the same
folders that are not the program's temporary files. The session's were left for ever: the start's sweep did
not cover it.

The program removes its own temporary files at start (they used to stay forever) and leaves every other file.
While it runs, a second start is refused by the instance lock (it shows its refusal box) and removes nothing:
temporary files made while the first instance runs (as its saves make them) stay.

Usage: program_leftovers_test.py MARROWIND_EXECUTABLE
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (BANK_EXTENSION, SAVING_SUFFIX, fail, kill_program, launch, new_home,  # noqa: E402
                             private_display, quit_cleanly, start_program, wait_for_box_or_end, write_bank)

REFUSAL_TIMEOUT_S = 60


def create(path, content="leftover"):
    with open(path, "w") as f:
        f.write(content)


def create_cut_session_save(path):
    """What a save of the session killed while writing leaves: the start of its sealed form, mode 0600."""
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "wb") as f:
        f.write(b"QVNS\x01" + os.urandom(20))


def main():
    executable = sys.argv[1]
    with private_display() as display:
        files, environment = new_home(display, "pyravin-leftovers-")
        home = files.home
        product, banks, config, shared = files.documents, files.banks, files.config, files.shared
        os.makedirs(config)
        os.makedirs(shared)
        saving = SAVING_SUFFIX
        session_saves = [files.session + saving + "Kx81Qz", files.session_key + saving + "Lm0Pq4"]
        for path in session_saves:
            create_cut_session_save(path)
        alpha = os.path.join(banks, "Alpha" + BANK_EXTENSION)
        write_bank(alpha, "Alpha", [{"Name": "Clean", "Parameters": []}])
        # JUCE's writer named its temporary file after the settings file: its name, "_temp" and hex digits (and
        # a number when taken), then its ending.
        settings_name, settings_ending = os.path.splitext(files.settings)
        bindings_ending = os.path.splitext(files.bindings)[1]

        ours = [alpha + saving + "Ab12Cd",
                os.path.join(banks, "Gone" + BANK_EXTENSION + saving + "000000"),
                files.bindings + saving + "Q1w2E3",
                files.settings + saving + "Zx9Yw8",
                settings_name + "_temp3fa9c01e" + settings_ending,
                settings_name + "_temp3fa9c01e 2" + settings_ending,
                settings_name + "_temp7_2" + settings_ending,
                *session_saves]
        others = [os.path.join(banks, "notes.txt" + saving + "Ab12Cd"),
                  alpha + saving + "Ab12Cd7",
                  alpha + ".bak",
                  os.path.join(product, "Exported" + bindings_ending + saving + "Q1w2E3"),
                  os.path.join(config, "Other_temp3fa9c01e" + settings_ending),
                  files.settings + ".bak",
                  settings_name + "_tempXYZ" + settings_ending,
                  files.session + saving + "Kx81Qz7",
                  files.usage_database + saving + "Ab12Cd",
                  os.path.join(shared, "img_cache" + saving + "Ab12Cd")]
        for path in ours + others:
            if path not in session_saves:
                create(path)

        first, _ = start_program(executable, environment, os.path.join(home, "program.log"))
        left = [path for path in ours if os.path.lexists(path)]
        if left:
            fail(f"the program's temporary files stayed: {left}")
        gone = [path for path in others if not os.path.lexists(path)]
        if gone:
            fail(f"files that are not the program's temporary files went: {gone}")

        # The running instance's saves in progress: a second start must not touch them.
        for path in ours:
            create(path, "a save in progress")
        # A refused start says why in a box and ends once the box is closed: by the time the box shows, it has
        # done all it does before ending.
        second = launch(executable, environment, os.path.join(home, "second.log"))
        try:
            if wait_for_box_or_end(second, environment, REFUSAL_TIMEOUT_S) is None:
                fail(f"the second start ended with code {second.returncode} without its refusal box")
        finally:
            kill_program(second)
        gone = [path for path in ours if not os.path.lexists(path)]
        if gone:
            fail(f"a refused second start removed the first instance's files: {gone}")
        quit_cleanly(first)
        print("OK: the temporary files went at start and a refused start touched nothing")


if __name__ == "__main__":
    main()
