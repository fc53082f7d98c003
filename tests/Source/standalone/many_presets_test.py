"""Starts the program as a user would with a bank of 100,000 one-line presets, two of which cannot be read,
under a 4 GB address-space limit: the window shows painted within 10 s (or, on a machine so busy that a start
with no bank takes more than 5 s, within twice that start's time), and the program's output says how many
presets of that bank were skipped.

Usage: many_presets_test.py MARROWIND_EXECUTABLE [PRESETS [BANKS]]

With PRESETS and BANKS it starts the program with that many banks of that many presets each (0 banks: an empty
banks folder) and prints the time to a painted window and the peak resident memory, the figures the memory and
start-up goals are measured with.
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import time

from program_test import PRODUCT, fail, home_environment, peak_resident_kb, quit_program, start_x_server, \
    stop_x_server, wait_for_painted_window, wait_for_window

WINDOW_DEADLINE_S = 10.0
# The start with no bank that the goal is weighed against: a start that takes longer than this has failed.
REFERENCE_DEADLINE_S = 60.0
ADDRESS_SPACE_LIMIT = 4 << 30
UNREADABLE = [{"Name": "No Parameters"}, {"Name": "Listed Metadata", "Parameters": [], "Metadata": []}]


def write_bank(path, name, presets, unreadable=()):
    """A bank file of the product, one preset a line, with the unreadable entries in the middle."""
    lines = [json.dumps({"Name": f"{name} {i:06d}", "Parameters": [{"Input": 0.5}]}) for i in range(presets)]
    lines[len(lines) // 2:len(lines) // 2] = [json.dumps(entry) for entry in unreadable]
    head = json.dumps({"Name": name, "Application": {"Name": PRODUCT}, "Attributes": {"Read Only": False}})
    with open(path, "w") as f:
        f.write(head[:-1] + ', "Default Program": 0, "Programs": [\n' + ",\n".join(lines) + "\n]}\n")


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))


def start_program(executable, environment, log_path, deadline_s):
    """Starts the program, waits for its painted window and returns (seconds to it, peak resident kB, log);
    fails when no window shows within deadline_s or the program does not quit cleanly."""
    with open(log_path, "wb") as log:
        started = time.monotonic()
        program = subprocess.Popen([executable], env=environment, stdout=log, stderr=subprocess.STDOUT,
                                   preexec_fn=limit_address_space)
        window = wait_for_window(program, environment, deadline_s)
        if window is None:
            program.kill()
            program.wait()
            fail(f"no window within {deadline_s} s")
        wait_for_painted_window(window, environment, max(0.0, deadline_s - (time.monotonic() - started)))
        seconds = time.monotonic() - started
        peak = peak_resident_kb(program.pid)
        code = quit_program(program)
    if code != 0:
        fail(f"the program quit with code {code}")
    with open(log_path, "rb") as f:
        return seconds, peak, f.read().decode("utf-8", "replace")


def prepare_home():
    home = tempfile.mkdtemp(prefix="pyravin-presets-")
    banks = os.path.join(home, "Documents", "QVN", "Veloria", "Marrowind", "Banks")
    os.makedirs(banks)
    return home, banks




def main():
    executable = sys.argv[1]
    measuring = len(sys.argv) > 2
    server, display = start_x_server()
    try:
        home, banks = prepare_home()
        log_path = os.path.join(home, "program.log")
        if measuring:
            presets, bank_count = int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1
            for b in range(bank_count):
                write_bank(os.path.join(banks, f"Bank {b:03d}.bank"), f"Bank {b:03d}", presets)
            seconds, peak, _ = start_program(executable, home_environment(display, home), log_path, 120.0)
            print(f"{bank_count} banks x {presets} presets: painted window after {seconds:.2f} s, "
                  f"peak resident {peak / 1024:.0f} MB")
            return

        # The same start with an empty banks folder first, on the same machine in the same moment: on a busy
        # machine that takes longer than half the goal, and the goal then stands at twice what it took.
        empty_seconds, _, _ = start_program(executable, home_environment(display, home), log_path,
                                            REFERENCE_DEADLINE_S)
        deadline = max(WINDOW_DEADLINE_S, 2.0 * empty_seconds)
        write_bank(os.path.join(banks, "Rock.bank"), "Rock", 100000, UNREADABLE)
        seconds, peak, log = start_program(executable, home_environment(display, home), log_path, deadline)
        expected = 'Bank "Rock": 2 presets could not be read and were skipped; they stay in its file'
        if expected not in log:
            fail(f"no line says: {expected}; the program wrote:\n{log}")
        print(f"OK: painted window after {seconds:.2f} s (with no bank: {empty_seconds:.2f} s, so within "
              f"{deadline:.1f} s), peak resident memory {peak} kB")
    finally:
        stop_x_server(server)


if __name__ == "__main__":
    main()
