"""Keys typed at once after the preset menu's "New Preset" click name the preset, however late the program gets
to them: in the program itself under a private X server, the preset selector's menu opens, the program is
stopped (SIGSTOP), the click on "New Preset", the name and Return are sent, and the program goes on (SIGCONT),
so that it finds them all queued, as a loaded machine's first open of the session does before its dialog is
built. The preset "Crunch One" is then in the bank file (read with json). The keys used to reach the window
before the menu's item opened the dialog and were lost (a name typed at 30 ms a key became "One").

Usage: queued_name_keys_program_test.py MARROWIND_EXECUTABLE
"""

import os
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (BANK_EXTENSION, UserFiles, click, fail, home_environment, photograph_screen,  # noqa: E402
                             preset_names, private_display, quit_cleanly, reference_points, start_program, wait_for,
                             wait_for_settled_window, xdotool)

# Places in the window at its reference size (1600 x 900), as name_dialog_program_test.py has them.
PRESET_SELECTOR = (290, 54)  # in the header
NEW_PRESET_ITEM = (200, 328)  # of the selector's menu, below it
MENU_BESIDE_ITEM = (330, 328)  # the menu's blank right of that item's text
NAME = "Crunch One"
# Bound of the menu's opening and of the bank file's new preset on a loaded machine.
MENU_TIMEOUT_S = 10
PRESET_TIMEOUT_S = 20


def main():
    executable = sys.argv[1]
    with private_display() as display, tempfile.TemporaryDirectory() as home:
        environment = home_environment(display, home)
        bank = os.path.join(UserFiles(home).banks, "Default" + BANK_EXTENSION)
        program, window = start_program(executable, environment)
        wait_for_settled_window(window, environment)
        at = reference_points(window, environment)

        def menu_shows():
            # The menu is white where the window behind it is dark.
            px, py = (int(v) for v in at(MENU_BESIDE_ITEM))
            screen = photograph_screen(environment)
            return screen is not None and (screen[py - 5:py + 5, px - 20:px + 20] > 220).all(axis=2).mean() > 0.8

        click(environment, *at(PRESET_SELECTOR))
        wait_for(menu_shows, MENU_TIMEOUT_S, "the preset menu did not open")
        xdotool(environment, "mousemove", *(str(int(v)) for v in at((MENU_BESIDE_ITEM[0] - 60, MENU_BESIDE_ITEM[1]))))
        time.sleep(0.3)
        os.kill(program.pid, signal.SIGSTOP)
        try:
            click(environment, *at(NEW_PRESET_ITEM))
            xdotool(environment, "type", "--delay", "30", NAME)
            xdotool(environment, "key", "Return")
        finally:
            os.kill(program.pid, signal.SIGCONT)
        deadline = time.monotonic() + PRESET_TIMEOUT_S
        while NAME not in preset_names(bank):
            if time.monotonic() > deadline:
                fail(f"the keys queued behind the click did not name the preset: the bank holds {preset_names(bank)}")
            time.sleep(0.2)
        quit_cleanly(program)
    print("passed")


if __name__ == "__main__":
    main()
