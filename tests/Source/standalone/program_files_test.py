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

import json
import os
import stat
import subprocess
import sys
import tempfile

from program_test import (PRODUCT, decode_state, fail, home_environment, juce_base64_encode, peak_resident_kb,
                          quit_program, read_settings, start_x_server, stop_x_server, wait_for_painted_window,
                          wait_for_window)

WINDOW_DEADLINE_S = 10.0
PEAK_RESIDENT_LIMIT_KB = 500 * 1024


def bank(name, preset):
    """A bank file of the product holding one preset with the prototype's values."""
    return json.dumps({"Name": name, "Application": {"Name": PRODUCT}, "Attributes": {"Read Only": False},
                       "Programs": [{"Name": preset, "Parameters": []}], "Default Program": 0})


def run_program(executable, environment, log_path):
    """Starts the program, waits for its window (failing after WINDOW_DEADLINE_S), reads its peak resident
    memory, ends it with SIGTERM and returns the peak in kB."""
    with open(log_path, "wb") as log:
        program = subprocess.Popen([executable], env=environment, stdout=log, stderr=subprocess.STDOUT)
        window = wait_for_window(program, environment, WINDOW_DEADLINE_S)
        if window is None:
            program.kill()
            program.wait()
            fail(f"no window within {WINDOW_DEADLINE_S} s")
        wait_for_painted_window(window, environment)  # it has read its banks and drawn them
        peak = peak_resident_kb(program.pid)
        code = quit_program(program)
    if code != 0:
        fail(f"the program quit with code {code}")
    return peak


def run_program_expecting_lines(executable, environment, log_path, situation, expected_lines):
    """Runs the program once: its peak resident memory stays under the limit and its log has, for each
    (path, reason), a line naming both."""
    peak = run_program(executable, environment, log_path)
    if peak >= PEAK_RESIDENT_LIMIT_KB:
        fail(f"{situation} the program's peak resident memory is {peak} kB, not under {PEAK_RESIDENT_LIMIT_KB} kB")
    with open(log_path, "rb") as f:
        log = f.read().decode("utf-8", "replace")
    for path, reason in expected_lines:
        if not any(path in line and reason in line for line in log.splitlines()):
            fail(f"no line says {path} {reason}; the program wrote:\n{log}")
    return peak


def start_with_settings_and_bindings_unreadable(executable, environment, settings_path, log_path):
    """A last start with a FIFO as the settings file and a sparse 32 GB global bindings file: the window still
    shows in time with memory small, each is left out with a line, and the FIFO is not written over."""
    os.remove(settings_path)
    os.mkfifo(settings_path)
    bindings = os.path.join(os.path.dirname(settings_path), "..", "Documents", "QVN", "Veloria", "Marrowind",
                            "GlobalMidiBindings.kvmb")
    bindings = os.path.normpath(bindings)
    with open(bindings, "wb") as f:
        f.truncate(32 << 30)
    run_program_expecting_lines(executable, environment, log_path, "with the unreadable settings",
                                [(settings_path, "is not a regular file"), (bindings, "is larger than")])
    if not stat.S_ISFIFO(os.lstat(settings_path).st_mode):
        fail("the settings FIFO was replaced")


def main():
    executable = sys.argv[1]
    server, display = start_x_server()
    try:
        home = tempfile.mkdtemp(prefix="pyravin-files-")
        environment = home_environment(display, home)
        banks = os.path.join(home, "Documents", "QVN", "Veloria", "Marrowind", "Banks")
        os.makedirs(banks)
        with open(os.path.join(banks, "Alpha.bank"), "w") as f:
            f.write(bank("Alpha", "Alpha Clean"))
        with open(os.path.join(banks, "Bravo.bank"), "w") as f:
            f.write(bank("Bravo", "Bravo Lead"))
        fifo = os.path.join(banks, "Pipe.bank")
        os.mkfifo(fifo)
        huge = os.path.join(banks, "Huge.bank")
        with open(huge, "wb") as f:
            f.truncate(32 << 30)
        settings_path = os.path.join(home, ".config", PRODUCT + ".settings")
        log_path = os.path.join(home, "program.log")

        peak = run_program_expecting_lines(executable, environment, log_path, "with the unusable banks",
                                           [(fifo, "is not a regular file"), (huge, "is larger than")])

        tree, values = read_settings(settings_path)
        state = decode_state(values["filterState"])
        if state.get("Attributes", {}).get("Bank") != "Alpha" or state.get("Name") != "Alpha Clean":
            fail(f"the first start did not make Alpha's preset current: {state.get('Name')} of "
                 f"{state.get('Attributes', {}).get('Bank')}")

        state["Name"] = "Bravo Lead"
        state["Attributes"]["Bank"] = "Bravo"
        text = json.dumps(state, indent=None).encode("utf-8") + b"\0"
        values["filterState"].set("val", juce_base64_encode(text))
        tree.write(settings_path, encoding="UTF-8", xml_declaration=True)
        run_program(executable, environment, log_path)
        _, values = read_settings(settings_path)
        state = decode_state(values["filterState"])
        if state.get("Attributes", {}).get("Bank") != "Bravo" or state.get("Name") != "Bravo Lead":
            fail(f"Bravo is not listed: its preset came back as {state.get('Name')} of "
                 f"{state.get('Attributes', {}).get('Bank')}")

        start_with_settings_and_bindings_unreadable(executable, environment, settings_path, log_path)
        print("OK: window within the bound, peak resident memory", peak, "kB")
    finally:
        stop_x_server(server)


if __name__ == "__main__":
    main()
