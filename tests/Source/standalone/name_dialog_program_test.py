"""A name typed as the "Create preset" dialog opens names the preset, in the program itself under a private X
server: the preset selector's menu opens, its "New Preset" item opens the dialog, and the keys typed once the
dialog shows, then Return, create the preset "Lead Tone" in the bank file (read with json). The dialog opened from
the menu used to leave the window without the display's input focus (the menu had taken it), so that the keys
reached no control and the preset was called "New Preset".

Usage: name_dialog_program_test.py MARROWIND_EXECUTABLE
"""

import json
import os
import sys
import tempfile
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (UserFiles, click, fail, home_environment, photograph_screen, private_display,  # noqa: E402
                             quit_cleanly, reference_points, start_program, wait_for, wait_for_settled_window,
                             xdotool)

# Places in the window at its reference size (1600 x 900).
PRESET_SELECTOR = (290, 54)  # in the header
NEW_PRESET_ITEM = (200, 328)  # of the selector's menu, below it
DIALOG_CENTRE = (800, 450)
NAME = "Lead Tone"


def preset_names(bank):
    try:
        with open(bank) as f:
            return [preset.get("Name") for preset in json.load(f).get("Programs", [])]
    except (OSError, ValueError):
        return []


def main():
    executable = sys.argv[1]
    with private_display() as display, tempfile.TemporaryDirectory() as home:
        environment = home_environment(display, home)
        bank = os.path.join(UserFiles(home).banks, "Default.bank")
        program, window = start_program(executable, environment)
        wait_for_settled_window(window, environment)
        at = reference_points(window, environment)

        centre_x, centre_y = (int(v) for v in at(DIALOG_CENTRE))
        centre = (slice(centre_y - 40, centre_y + 40), slice(centre_x - 100, centre_x + 100))

        def dialog_shows():
            # The dialog is white where the window behind it is dark.
            screen = photograph_screen(environment)
            return screen is not None and (screen[centre] > 220).all(axis=2).mean() > 0.6

        before = photograph_screen(environment)
        click(environment, *at(PRESET_SELECTOR))
        wait_for(lambda: not numpy.array_equal(photograph_screen(environment), before), 10, "no preset menu")
        time.sleep(0.5)
        click(environment, *at(NEW_PRESET_ITEM))
        wait_for(dialog_shows, 10, "no \"Create preset\" dialog")
        xdotool(environment, "type", "--delay", "40", NAME)
        xdotool(environment, "key", "Return")
        deadline = time.monotonic() + 10
        while NAME not in preset_names(bank) and time.monotonic() < deadline:
            time.sleep(0.2)
        if NAME not in preset_names(bank):
            fail(f"the typed name did not name the preset: the bank holds {preset_names(bank)}")
        quit_cleanly(program)
    print("passed")


if __name__ == "__main__":
    main()
