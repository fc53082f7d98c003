"""Starts the program from a terminal without an X display, and with its options, as a player over SSH would.

A display that names no server and an unset DISPLAY each end the start with one line that names the display (or
DISPLAY) and says what to do, and code 1; never a crash. "--help" and "--version" need no display: they print
the name, the version, the licence with the copyright line and the no-warranty notice, and where the manual is
(the place the window's "?" button opens), and end with code 0. An option it does not know is refused with the
usage and code 2.

Usage: no_display_program_test.py MARROWIND_EXECUTABLE
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import PRODUCT, PRODUCT_FOLDER, fail, home_environment  # noqa: E402

# A start that reaches JUCE's desktop without a display hangs or crashes; one that stops first ends at once.
RUN_TIMEOUT_S = 60

ABOUT = [
    "Copyright (C) 2026 The " + PRODUCT + " developers",
    "GPL-3.0-or-later",
    "This program comes with ABSOLUTELY NO WARRANTY.",
    "This is free software, and you are welcome to redistribute it under certain conditions; see the GNU General "
    "Public License version 3 or later.",
]


def free_display():
    """A display number no X server of this machine listens on."""
    number = 149
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


def run(executable, environment, *arguments):
    try:
        done = subprocess.run([executable, *arguments], env=environment, capture_output=True, text=True,
                              timeout=RUN_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        fail(f"{' '.join(arguments) or 'a start'} did not end within {RUN_TIMEOUT_S} s")
    return done.returncode, done.stdout, done.stderr


def main():
    executable = sys.argv[1]
    home = tempfile.mkdtemp(prefix="marrowind-nodisplay-")
    try:
        check(executable, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("passed")


def check(executable, home):
    absent = free_display()
    with_absent_display = home_environment(absent, home)
    without_display = home_environment("", home)
    del without_display["DISPLAY"]
    manual = os.path.join(home, "Documents", PRODUCT_FOLDER, "Manual", PRODUCT + " - User Manual.pdf")

    # Starts without a display: one line on the error output, code 1.
    for what, environment, named in [(f"DISPLAY={absent}, no server", with_absent_display, f'"{absent}"'),
                                     ("DISPLAY unset", without_display, "DISPLAY is not set")]:
        code, out, err = run(executable, environment)
        if code != 1:
            fail(f"{what}: exit code {code} (a negative code is the signal that ended it), not 1:\n{out}{err}")
        lines = err.strip().splitlines()
        if len(lines) != 1 or named not in lines[0] or "display" not in lines[0].lower():
            fail(f"{what}: not one line naming the display: {err!r}")
        if "DISPLAY" not in lines[0] or "ssh -X" not in lines[0]:
            fail(f"{what}: the line does not say what to do: {lines[0]!r}")

    # The options without a display; the manual not installed, then installed where "?" looks first.
    for option in ["--version", "--help"]:
        for installed in [False, True]:
            if installed:
                os.makedirs(os.path.dirname(manual), exist_ok=True)
                with open(manual, "wb") as f:
                    f.write(b"%PDF-1.4\n")
            elif os.path.exists(manual):
                os.remove(manual)
            code, out, err = run(executable, without_display, option)
            what = f"{option}, manual {'installed' if installed else 'missing'}"
            if code != 0:
                fail(f"{what}: exit code {code}, not 0:\n{out}{err}")
            lines = out.splitlines()
            if not any(line.startswith(PRODUCT + " ") and line[len(PRODUCT) + 1:][:1].isdigit() for line in lines):
                fail(f"{what}: no line with the name and the version:\n{out}")
            for text in ABOUT:
                if text not in out:
                    fail(f"{what}: {text!r} is missing:\n{out}")
            # Missing from the documents folder, the manual may still be found in the data folder (a build
            # that made it): then that file is named, else every place it is looked for.
            found_elsewhere = [line for line in lines if line.startswith("User manual: ")
                               and os.path.isfile(line[len("User manual: "):])]
            if manual not in out and not (not installed and found_elsewhere):
                fail(f"{what}: the manual's place {manual} is not named:\n{out}")
            if installed and f"User manual: {manual}" not in lines:
                fail(f"{what}: the installed manual is not named as found:\n{out}")
            if (option == "--help") != ("Usage: marrowind" in out):
                fail(f"{what}: the usage is {'missing' if option == '--help' else 'printed'}:\n{out}")

    # Options it does not know, with or without a display.
    for arguments in [["--bogus"], ["-x"], ["--version", "extra"], ["some-file"]]:
        code, out, err = run(executable, with_absent_display, *arguments)
        if code != 2 or "Usage: marrowind" not in err or out:
            fail(f"{arguments}: code {code} (not 2) or no usage on the error output:\n{out}{err}")
        if arguments[-1] not in err:
            fail(f"{arguments}: the refused argument is not named:\n{err}")


if __name__ == "__main__":
    main()
