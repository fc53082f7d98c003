"""Starts the program as a user would, twice, under a private X server with an empty home folder.

First start: the window appears with the muted-input strip (the window is the editor's height plus the strip's
30 pixels), a screenshot is written, and a termination signal runs the quit sequence, which leaves a settings
file whose "filterState" decodes to the application state (the current program's JSON and a NUL byte).
Second start, after a parameter value was changed in the stored state: the program restores it and stores it
again on quit. Two more starts with "GUIScalingFactor" 1.0 and 0.5 stored: the main window opens at 1600 x 900
and 800 x 450 (screenshots standalone-1600x900.png and standalone-800x450.png); a last one with "ActiveView"
"Cab" and the default scale opens the cabinet view at 1200 x 675 (standalone-cab-1200x675.png).

Usage: program_test.py MARROWIND_EXECUTABLE OUTPUT_FOLDER
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (decode_state, fail, new_home, private_display, quit_cleanly,  # noqa: E402
                             read_settings, start_program, wait_for_settled_window, window_size,
                             write_png, write_state)


def run_program(executable, environment, screenshot=None, expected_size=None):
    """Starts the program, waits for its window, optionally photographs the screen once the window shows
    painted, then ends it with SIGTERM. Returns the window's size: on a loaded machine the window can show
    before the program has sized it, so with expected_size the size is read again until it matches or 30 s
    have passed."""
    program, window = start_program(executable, environment)
    size = window_size(window, environment)
    settle = time.monotonic() + 30
    while expected_size is not None and size != expected_size and time.monotonic() < settle:
        time.sleep(0.2)
        size = window_size(window, environment)
    if screenshot:
        write_png(screenshot, wait_for_settled_window(window, environment))
    quit_cleanly(program)
    return size


def main():
    executable, output = sys.argv[1], sys.argv[2]
    with private_display() as display:
        files, environment = new_home(display, "pyravin-program-")
        settings_path = files.settings

        first_start_size = {"WIDTH": 1200, "HEIGHT": 675 + 30}
        size = run_program(executable, environment, os.path.join(output, "standalone-first-start.png"),
                           first_start_size)
        if size != first_start_size:
            fail(f"a first start shows the window at 1200 x 705 (editor and strip), not {size}")

        tree, values = read_settings(settings_path)
        for key in ["filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY"]:
            if key not in values:
                fail(f"the settings file lacks {key}")
        if values["shouldMuteInput"].get("val") not in ("1", "true"):
            fail("input muting is not on after a first start")
        state = decode_state(values["filterState"])
        parameters = state.get("Parameters")
        if not isinstance(parameters, list) or not parameters:
            fail("the stored state holds no parameters")

        # Change one stored value; the next start must restore it and store it again.
        name = next(iter(parameters[0]))
        changed = 0.125 if abs(parameters[0][name] - 0.125) > 1e-3 else 0.375
        parameters[0][name] = changed
        write_state(settings_path, tree, values, state)

        run_program(executable, environment)
        _, values = read_settings(settings_path)
        restored = decode_state(values["filterState"])["Parameters"][0][name]
        if abs(restored - changed) > 1e-6:
            fail(f"{name} came back as {restored}, not {changed}")

        # The main window opens at the stored scale: photographs at both ends of its size range.
        # With the build's generated art, as scripts/run-app.sh starts the program.
        share = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(executable))), "share")
        environment["PYRAVIN_COMMON_DATA_DIR"] = share
        for scale, width, height, view in [(1.0, 1600, 900, None), (0.5, 800, 450, None), (0.75, 1200, 675, "Cab")]:
            tree, values = read_settings(settings_path)
            state = decode_state(values["filterState"])
            state.setdefault("Session Metadata", {})["GUIScalingFactor"] = scale
            if view:
                state["Session Metadata"]["ActiveView"] = view
            write_state(settings_path, tree, values, state)
            expected = {"WIDTH": width, "HEIGHT": height + 30}
            name = f"standalone-{view.lower()}-{width}x{height}.png" if view else f"standalone-{width}x{height}.png"
            size = run_program(executable, environment, os.path.join(output, name), expected)
            if size != expected:
                fail(f"with GUIScalingFactor {scale} the window is {size}, not {expected}")
            _, values = read_settings(settings_path)
            stored = decode_state(values["filterState"]).get("Session Metadata", {}).get("GUIScalingFactor")
            if stored is None or abs(stored - scale) > 1e-9:
                fail(f"GUIScalingFactor {scale} came back as {stored}")
            if view:
                stored_view = decode_state(values["filterState"]).get("Session Metadata", {}).get("ActiveView")
                if stored_view != view:
                    fail(f"ActiveView {view} came back as {stored_view}")

if __name__ == "__main__":
    main()
