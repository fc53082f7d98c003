"""Starts the program as a user would, with the temporary files that killed saves leave lying beside the bank
files, the global MIDI bindings file and the settings file, among files of the same folders that are not the
program's temporary files.

The program removes its own temporary files at start (they used to stay forever) and leaves every other file.
While it runs, a second start is refused by the instance lock (it shows its refusal box) and removes nothing:
temporary files made while the first instance runs (as its saves make them) stay.

Usage: program_leftovers_test.py MARROWIND_EXECUTABLE
"""

import json
import os
import subprocess
import sys
import tempfile

from program_dialogs_test import visible_windows, wait_for
from program_test import PRODUCT, fail, home_environment, quit_program, start_x_server, stop_x_server, wait_for_window

WINDOW_TIMEOUT_S = 60
REFUSAL_TIMEOUT_S = 60


def create(path, content="leftover"):
    with open(path, "w") as f:
        f.write(content)


def main():
    executable = sys.argv[1]
    server, display = start_x_server()
    try:
        home = tempfile.mkdtemp(prefix="pyravin-leftovers-")
        environment = home_environment(display, home)
        product = os.path.join(home, "Documents", "QVN", "Veloria", "Marrowind")
        banks = os.path.join(product, "Banks")
        config = os.path.join(home, ".config")
        os.makedirs(banks)
        os.makedirs(config)
        create(os.path.join(banks, "Alpha.bank"),
               json.dumps({"Name": "Alpha", "Application": {"Name": PRODUCT}, "Attributes": {"Read Only": False},
                           "Programs": [{"Name": "Clean", "Parameters": []}], "Default Program": 0}))

        ours = [os.path.join(banks, "Alpha.bank.saving-Ab12Cd"),
                os.path.join(banks, "Gone.bank.saving-000000"),
                os.path.join(product, "GlobalMidiBindings.kvmb.saving-Q1w2E3"),
                os.path.join(config, PRODUCT + ".settings.saving-Zx9Yw8"),
                os.path.join(config, PRODUCT + "_temp3fa9c01e.settings"),
                os.path.join(config, PRODUCT + "_temp3fa9c01e 2.settings"),
                os.path.join(config, PRODUCT + "_temp7_2.settings")]
        others = [os.path.join(banks, "notes.txt.saving-Ab12Cd"),
                  os.path.join(banks, "Alpha.bank.saving-Ab12Cd7"),
                  os.path.join(banks, "Alpha.bank.bak"),
                  os.path.join(product, "Exported.kvmb.saving-Q1w2E3"),
                  os.path.join(config, "Other_temp3fa9c01e.settings"),
                  os.path.join(config, PRODUCT + ".settings.bak"),
                  os.path.join(config, PRODUCT + "_tempXYZ.settings")]
        for path in ours + others:
            create(path)

        log_path = os.path.join(home, "program.log")
        with open(log_path, "wb") as log:
            first = subprocess.Popen([executable], env=environment, stdout=log, stderr=subprocess.STDOUT)
            try:
                if wait_for_window(first, environment, WINDOW_TIMEOUT_S) is None:
                    fail(f"no window within {WINDOW_TIMEOUT_S} s")
                left = [path for path in ours if os.path.lexists(path)]
                if left:
                    fail(f"the program's temporary files stayed: {left}")
                gone = [path for path in others if not os.path.lexists(path)]
                if gone:
                    fail(f"files that are not the program's temporary files went: {gone}")

                # The running instance's saves in progress: a second start must not touch them.
                for path in ours:
                    create(path, "a save in progress")
                # A refused start says why in a box and ends once the box is closed: by the time the box
                # shows, it has done all it does before ending.
                second = subprocess.Popen([executable], env=environment, stdout=log, stderr=subprocess.STDOUT)
                try:
                    box = wait_for(lambda: visible_windows(environment, "--pid", str(second.pid))
                                   or second.poll() is not None, REFUSAL_TIMEOUT_S, "the refused start showed no box")
                    if box is True:
                        fail(f"the second start ended with code {second.returncode} without its refusal box")
                finally:
                    if second.poll() is None:
                        second.kill()
                        second.wait()
                gone = [path for path in ours if not os.path.lexists(path)]
                if gone:
                    fail(f"a refused second start removed the first instance's files: {gone}")
            finally:
                if first.poll() is None:
                    code = quit_program(first)
                    if code != 0:
                        fail(f"the program quit with code {code}")
        print("OK: the temporary files went at start and a refused start touched nothing")
    finally:
        stop_x_server(server)


if __name__ == "__main__":
    main()
