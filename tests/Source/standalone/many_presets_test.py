"""Starts the program as a user would with a bank of 100,000 one-line presets, two of which cannot be read,
under a 4 GB address-space limit: the window shows painted within 10 s (or, on a machine so busy that a start
with no bank takes more than 5 s, within twice that start's time), and the program's output says how many
presets of that bank were skipped.

Usage: many_presets_test.py MARROWIND_EXECUTABLE [PRESETS [BANKS]]

With PRESETS and BANKS it starts the program with that many banks of that many presets each (0 banks: an empty
banks folder) and prints the time to a painted window and the peak resident memory, the figures the memory and
start-up goals are measured with.
"""

import os
import resource
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (BANK_EXTENSION, fail, new_home, peak_resident_kb, private_display,  # noqa: E402
                             quit_cleanly, read_log, start_program, wait_for_painted_window, write_bank)

WINDOW_DEADLINE_S = 10.0
# The start with no bank that the goal is weighed against: a start that takes longer than this has failed.
REFERENCE_DEADLINE_S = 60.0
ADDRESS_SPACE_LIMIT = 4 << 30
UNREADABLE = [{"Name": "No Parameters"}, {"Name": "Listed Metadata", "Parameters": [], "Metadata": []}]


def write_many_presets(path, name, presets, unreadable=()):
    """A bank file of the product, one preset a line, with the unreadable entries in the middle."""
    entries = [{"Name": f"{name} {i:06d}", "Parameters": [{"Input": 0.5}]} for i in range(presets)]
    entries[len(entries) // 2:len(entries) // 2] = unreadable
    write_bank(path, name, entries)


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))


def timed_start(executable, environment, log_path, deadline_s):
    """Starts the program, waits for its painted window and returns (seconds to it, peak resident kB, log);
    fails when no window shows within deadline_s or the program does not quit cleanly."""
    started = time.monotonic()
    program, window = start_program(executable, environment, log_path, deadline_s, limit_address_space)
    wait_for_painted_window(window, environment, max(0.0, deadline_s - (time.monotonic() - started)))
    seconds = time.monotonic() - started
    peak = peak_resident_kb(program.pid)
    quit_cleanly(program)
    return seconds, peak, read_log(log_path)


def main():
    executable = sys.argv[1]
    measuring = len(sys.argv) > 2
    with private_display() as display:
        files, environment = new_home(display, "pyravin-presets-")
        banks = files.banks
        os.makedirs(banks)
        log_path = os.path.join(files.home, "program.log")
        if measuring:
            presets, bank_count = int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1
            for b in range(bank_count):
                write_many_presets(os.path.join(banks, f"Bank {b:03d}{BANK_EXTENSION}"), f"Bank {b:03d}", presets)
            seconds, peak, _ = timed_start(executable, environment, log_path, 120.0)
            print(f"{bank_count} banks x {presets} presets: painted window after {seconds:.2f} s, "
                  f"peak resident {peak / 1024:.0f} MB")
            return

        # The same start with an empty banks folder first, on the same machine in the same moment: on a busy
        # machine that takes longer than half the goal, and the goal then stands at twice what it took.
        empty_seconds, _, _ = timed_start(executable, environment, log_path, REFERENCE_DEADLINE_S)
        deadline = max(WINDOW_DEADLINE_S, 2.0 * empty_seconds)
        write_many_presets(os.path.join(banks, "Rock" + BANK_EXTENSION), "Rock", 100000, UNREADABLE)
        seconds, peak, log = timed_start(executable, environment, log_path, deadline)
        expected = 'Bank "Rock": 2 presets could not be read and were skipped; they stay in its file'
        if expected not in log:
            fail(f"no line says: {expected}; the program wrote:\n{log}")
        print(f"OK: painted window after {seconds:.2f} s (with no bank: {empty_seconds:.2f} s, so within "
              f"{deadline:.1f} s), peak resident memory {peak} kB")


if __name__ == "__main__":
    main()
