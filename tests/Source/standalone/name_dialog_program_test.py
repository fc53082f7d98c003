"""A name typed as the "Create preset" dialog opens names the preset, in the program itself under a private X
server: the preset selector's menu opens, its "New Preset" item opens the dialog, and the keys typed once the
dialog shows, then Return, create the preset "Lead Tone" in the bank file (read with json). The dialog opened from
the menu used to leave the window without the display's input focus (the menu had taken it), so that the keys
reached no control and the preset was called "New Preset".

Usage: name_dialog_program_test.py MARROWIND_EXECUTABLE
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (BANK_EXTENSION, UserFiles, click, fail, home_environment, photograph_screen,  # noqa: E402
                             preset_names, private_display, quit_cleanly, reference_points, start_program,
                             wait_for_settled_window, xdotool)

# Places in the window at its reference size (1600 x 900).
PRESET_SELECTOR = (290, 54)  # in the header
NEW_PRESET_ITEM = (200, 328)  # of the selector's menu, below it
MENU_BESIDE_ITEM = (330, 328)  # the menu's blank right of that item's text
CURRENT_PRESET_ITEM, MENU_BESIDE_CURRENT_PRESET = (213, 215), (330, 215)
RENAME_ITEM, MENU_BESIDE_RENAME = (532, 215), (640, 215)  # of the "Current preset" submenu
DIALOG_CENTRE = (800, 450)
NAME = "Lead Tone"
RENAMED = "Rhythm Tone"


def main():
    executable = sys.argv[1]
    with private_display() as display, tempfile.TemporaryDirectory() as home:
        environment = home_environment(display, home)
        bank = os.path.join(UserFiles(home).banks, "Default" + BANK_EXTENSION)
        program, window = start_program(executable, environment)
        wait_for_settled_window(window, environment)
        at = reference_points(window, environment)

        def white_around(point, half_width, half_height, share):
            # The menu and the dialog are white where the window behind them is dark.
            px, py = (int(v) for v in at(point))
            screen = photograph_screen(environment)
            if screen is None:
                return False
            area = screen[py - half_height:py + half_height, px - half_width:px + half_width]
            return (area > 220).all(axis=2).mean() > share

        def wait(condition):
            deadline = time.monotonic() + 10
            while not condition() and time.monotonic() < deadline:
                time.sleep(0.2)
            return condition()

        def dialog_shows():
            return white_around(DIALOG_CENTRE, 100, 40, 0.6)

        def name_through_the_menu(steps, name, what):
            """Opens the preset menu, clicks each (item, blank beside it) of steps in turn once its menu shows,
            then types the name as soon as the dialog shows and presses Return. On a loaded machine a click can
            come before the window takes it: the menus are opened again until the dialog shows (an open dialog
            is never clicked)."""
            for attempt in range(3):
                click(environment, *at(PRESET_SELECTOR))
                for item, beside in steps:
                    if not wait(lambda: white_around(beside, 20, 5, 0.8)):
                        break
                    # Along the item's row first, so that the pointer does not cross another item's submenu.
                    xdotool(environment, "mousemove", *(str(int(v)) for v in at((beside[0] - 60, beside[1]))))
                    click(environment, *at(item))
                if wait(dialog_shows):
                    break
                xdotool(environment, "key", "Escape")
                xdotool(environment, "key", "Escape")
            if not dialog_shows():
                fail(f"the preset menu opened no dialog for {what}")
            xdotool(environment, "type", "--delay", "40", name)
            xdotool(environment, "key", "Return")
            if not wait(lambda: name in preset_names(bank)):
                fail(f"{what}: the typed name did not name the preset: the bank holds {preset_names(bank)}")

        name_through_the_menu([(NEW_PRESET_ITEM, MENU_BESIDE_ITEM)], NAME, "New Preset")
        # Rename, one submenu deeper.
        name_through_the_menu([(CURRENT_PRESET_ITEM, MENU_BESIDE_CURRENT_PRESET), (RENAME_ITEM, MENU_BESIDE_RENAME)],
                              RENAMED, "Current preset, Rename")
        if NAME in preset_names(bank):
            fail(f"the renamed preset is still there: {preset_names(bank)}")
        quit_cleanly(program)
    print("passed")


if __name__ == "__main__":
    main()
