"""Starts the program as a user would with a banks folder that holds a FIFO and a sparse 32 GB file beside two
ordinary banks, under a private X server with an empty home folder.

The window shows within 10 s (a FIFO used to block the start-up before the window, and the 32 GB file to be
read whole), the program's peak resident memory stays under 500 MB, the FIFO and the large file are each left
out with a line on the program's output, and the other banks are listed. The last is read from the state the
program stores on quit: the first start makes "Alpha" current (the first bank by name when there is no
"Default" bank); a second start whose stored state names the preset "Bravo Lead" of the bank "Bravo" keeps it
as Bravo's preset, which the program does only when Bravo is in its bank list (a preset of a bank it does not
list becomes a temporary preset of the current bank). A last start with a FIFO as the settings file and a
sparse 32 GB global bindings file shows its window in time as well, with a line for each.

Usage: program_files_test.py MARROWIND_EXECUTABLE
"""

import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (BANK_EXTENSION, decode_state, fail, new_home, peak_resident_kb,  # noqa: E402
                             private_display, quit_cleanly, read_log, read_settings, start_program,
                             wait_for_painted_window, write_bank, write_state)

WINDOW_DEADLINE_S = 10.0
PEAK_RESIDENT_LIMIT_KB = 500 * 1024


def run_program(executable, environment, log_path):
    """Starts the program, waits for its window (failing after WINDOW_DEADLINE_S), reads its peak resident
    memory, ends it with SIGTERM and returns the peak in kB."""
    program, window = start_program(executable, environment, log_path, WINDOW_DEADLINE_S)
    wait_for_painted_window(window, environment)  # it has read its banks and drawn them
    peak = peak_resident_kb(program.pid)
    quit_cleanly(program)
    return peak


def run_program_expecting_lines(executable, environment, log_path, situation, expected_lines):
    """Runs the program once: its peak resident memory stays under the limit and its log has, for each
    (path, reason), a line naming both."""
    peak = run_program(executable, environment, log_path)
    if peak >= PEAK_RESIDENT_LIMIT_KB:
        fail(f"{situation} the program's peak resident memory is {peak} kB, not under {PEAK_RESIDENT_LIMIT_KB} kB")
    log = read_log(log_path)
    for path, reason in expected_lines:
        if not any(path in line and reason in line for line in log.splitlines()):
            fail(f"no line says {path} {reason}; the program wrote:\n{log}")
    return peak


def start_with_settings_and_bindings_unreadable(executable, environment, files, log_path):
    """A last start with a FIFO as the settings file and a sparse 32 GB global bindings file: the window still
    shows in time with memory small, each is left out with a line, and the FIFO is not written over."""
    settings_path, bindings = files.settings, files.bindings
    os.remove(settings_path)
    os.mkfifo(settings_path)
    with open(bindings, "wb") as f:
        f.truncate(32 << 30)
    run_program_expecting_lines(executable, environment, log_path, "with the unreadable settings",
                                [(settings_path, "is not a regular file"), (bindings, "is larger than")])
    if not stat.S_ISFIFO(os.lstat(settings_path).st_mode):
        fail("the settings FIFO was replaced")


def main():
    executable = sys.argv[1]
    with private_display() as display:
        files, environment = new_home(display, "pyravin-files-")
        banks = files.banks
        # Two ordinary banks, each of one preset with the prototype's values.
        write_bank(os.path.join(banks, "Alpha" + BANK_EXTENSION), "Alpha", [{"Name": "Alpha Clean", "Parameters": []}])
        write_bank(os.path.join(banks, "Bravo" + BANK_EXTENSION), "Bravo", [{"Name": "Bravo Lead", "Parameters": []}])
        fifo = os.path.join(banks, "Pipe" + BANK_EXTENSION)
        os.mkfifo(fifo)
        huge = os.path.join(banks, "Huge" + BANK_EXTENSION)
        with open(huge, "wb") as f:
            f.truncate(32 << 30)
        settings_path = files.settings
        log_path = os.path.join(files.home, "program.log")

        peak = run_program_expecting_lines(executable, environment, log_path, "with the unusable banks",
                                           [(fifo, "is not a regular file"), (huge, "is larger than")])

        tree, values = read_settings(settings_path)
        state = decode_state(values["filterState"])
        if state.get("Attributes", {}).get("Bank") != "Alpha" or state.get("Name") != "Alpha Clean":
            fail(f"the first start did not make Alpha's preset current: {state.get('Name')} of "
                 f"{state.get('Attributes', {}).get('Bank')}")

        state["Name"] = "Bravo Lead"
        state["Attributes"]["Bank"] = "Bravo"
        write_state(settings_path, tree, values, state)
        run_program(executable, environment, log_path)
        _, values = read_settings(settings_path)
        state = decode_state(values["filterState"])
        if state.get("Attributes", {}).get("Bank") != "Bravo" or state.get("Name") != "Bravo Lead":
            fail(f"Bravo is not listed: its preset came back as {state.get('Name')} of "
                 f"{state.get('Attributes', {}).get('Bank')}")

        start_with_settings_and_bindings_unreadable(executable, environment, files, log_path)
        print("OK: window within the bound, peak resident memory", peak, "kB")


if __name__ == "__main__":
    main()
