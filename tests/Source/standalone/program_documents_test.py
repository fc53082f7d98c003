"""Starts the program as a user would, twice over one home folder, the first time with its settings elsewhere
(XDG_CONFIG_HOME pointing into another folder), the second time without: both would use the same documents
folder, where the banks and the global MIDI bindings file lie.

- The second start is refused with a reason (it used to run beside the first, and the two undid each other's
  changes of the global bindings): the lock lies where the files live as well.
- The removal of stale temporary files at start takes the lock that saves of the bindings' folder hold: while
  another program holds it, the temporary file of the bindings file (a save in progress) stays.
- The global bindings file as the program writes it once its last binding is removed ("{  }") is read at start
  without a word (every start used to say "Global MIDI bindings not loaded") and stays as it is.

Usage: program_documents_test.py MARROWIND_EXECUTABLE
"""

import fcntl
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (SAVING_SUFFIX, UserFiles, fail, home_environment, kill_program, launch,  # noqa: E402
                             private_display, quit_program, read_log, start_program, wait_for_box_or_end)

REFUSAL_TIMEOUT_S = 60


def main():
    executable = sys.argv[1]
    problems = []
    with private_display() as display:
        with tempfile.TemporaryDirectory(prefix="pyravin-documents-") as home:
            # As a user's session: the folders follow HOME and the XDG variables, not the test's override.
            base = home_environment(display, home)
            base.pop("PYRAVIN_HOME", None)
            first_environment = dict(base, XDG_CONFIG_HOME=os.path.join(home, "other-config"))
            second_environment = dict(base)

            files = UserFiles(home)
            product, bindings = files.documents, files.bindings
            os.makedirs(product)
            with open(bindings, "w") as f:
                f.write("{  }")
            in_progress = bindings + SAVING_SUFFIX + "Q1w2E3"
            with open(in_progress, "w") as f:
                f.write("a save in progress")

            first_log = os.path.join(home, "first.log")
            second_log = os.path.join(home, "second.log")
            folder = os.open(product, os.O_RDONLY | os.O_DIRECTORY)
            fcntl.flock(folder, fcntl.LOCK_EX)
            first, _ = start_program(executable, first_environment, first_log)
            try:
                if not os.path.lexists(in_progress):
                    problems.append("the start removed the temporary file of a save that held the folder's lock")
                fcntl.flock(folder, fcntl.LOCK_UN)
                os.close(folder)

                second = launch(executable, second_environment, second_log)
                try:
                    shown = wait_for_box_or_end(second, second_environment, REFUSAL_TIMEOUT_S)
                    time.sleep(1)
                finally:
                    kill_program(second)
                said = read_log(second_log)
                if "does not start" not in said:
                    problems.append(f"a second start over the same documents was not refused (it said {said!r})")
                elif shown is None:
                    problems.append("the refused second start showed no box")
            finally:
                if first.poll() is None:
                    code = quit_program(first)
                    if code != 0:
                        problems.append(f"the program quit with code {code}")

            said = read_log(first_log)
            if "Global MIDI bindings not loaded" in said:
                problems.append("the bindings file the program writes without bindings was refused at start")
            with open(bindings) as f:
                if f.read() != "{  }":
                    problems.append("the global bindings file changed without a change of the bindings")
    if problems:
        fail("; ".join(problems))
    print("OK: one instance per documents folder, the start waits for the folder's lock, and an empty set reads")


if __name__ == "__main__":
    main()
