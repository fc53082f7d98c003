"""Drives the program's boxes as a player would, under a private X server with an empty home folder.

Import: the MIDI button of the footer opens the MIDI settings popup, its Import button the file chooser (JUCE's
own, a window of its own), where the path of a bindings file is typed and confirmed. The program stores the
binding in its global bindings file and shows the import's summary in its window (the screen changes where the
popup was, photographed into program-import-summary.png); it is still running 3 s later, Return closes the
summary and a termination signal ends it with code 0. (It used to die showing the summary.)

Second start: while the program runs, a second start in the same home folder is refused. Before it ends, it
shows a box of its own that names the reason, and it ends with code 1 only once that box is closed.

Usage: program_dialogs_test.py MARROWIND_EXECUTABLE OUTPUT_FOLDER
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (PRODUCT, UserFiles, click, fail, home_environment, kill_program,  # noqa: E402
                             launch, photograph_screen, private_display, quit_cleanly, quit_program, read_log,
                             reference_points, start_program, visible_windows, wait_for, wait_for_box_or_end,
                             wait_for_settled_window, window_geometry, write_png, xdotool)

# The window's reference size, and places in it.
REFERENCE_WIDTH, REFERENCE_HEIGHT = 1600, 900
MIDI_BUTTON = (1280, 830)  # in the footer
IMPORT_BUTTON = (1050, 800)  # of the MIDI settings popup, centred in the window
CHOOSER_TITLE = "Select a Global MIDI Bindings file to import..."


def import_through_the_popup(executable, environment, home, output_folder):
    bindings = os.path.join(home, "mine.kvmb")
    with open(bindings, "w") as f:
        json.dump({"CC": [{"7": "Output Level", "Min": 0, "Max": 1}]}, f)
    global_file = UserFiles(home).bindings

    program, window = start_program(executable, environment)
    wait_for_settled_window(window, environment)
    at = reference_points(window, environment)

    def chooser():
        return visible_windows(environment, "--name", CHOOSER_TITLE)

    # The popup shows once the screen changed where its Import button lies; the chooser opens on the click.
    before = photograph_screen(environment)
    click(environment, *at(MIDI_BUTTON))
    wait_for(lambda: not numpy.array_equal(photograph_screen(environment), before), 10, "no MIDI popup")
    time.sleep(0.5)
    # A click that came before the popup took the input is given again; an open chooser is never clicked
    # twice (a second one would replace it).
    for attempt in range(3):
        click(environment, *at(IMPORT_BUTTON))
        deadline = time.monotonic() + 8
        while not chooser() and time.monotonic() < deadline:
            time.sleep(0.2)
        if chooser():
            break
    if not chooser():
        program.kill()
        fail("the Import button opened no file chooser")
    popup_shown = photograph_screen(environment)

    # JUCE's chooser (600 x 500): the file name box lies 437 pixels down, the Open button at (544, 476). A typed
    # path and Return go to the file's folder; Open chooses it. On a loaded machine a typed key can come before
    # the box has the focus: the path is typed again until the chooser closes.
    for attempt in range(4):
        if not chooser() or program.poll() is not None:
            break
        cx, cy, cwidth, cheight = window_geometry(chooser()[0], environment)
        click(environment, cx + cwidth // 2, cy + cheight * 437 // 500)
        time.sleep(0.5)
        xdotool(environment, "key", "ctrl+a")
        xdotool(environment, "type", "--delay", "40", bindings)
        time.sleep(0.5)
        xdotool(environment, "key", "Return")
        time.sleep(1)
        if chooser():
            click(environment, cx + cwidth * 544 // 600, cy + cheight * 476 // 500)
        deadline = time.monotonic() + 5
        while chooser() and program.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
    if chooser() and program.poll() is None:
        write_png(os.path.join(output_folder, "program-import-chooser.png"), photograph_screen(environment))
        program.kill()
        fail("the chooser did not close (program-import-chooser.png)")

    time.sleep(3)
    if program.poll() is not None:
        fail(f"the program died after the import with code {program.returncode}")
    summary = photograph_screen(environment)
    write_png(os.path.join(output_folder, "program-import-summary.png"), summary)
    left, top = at((REFERENCE_WIDTH // 2 - 150, REFERENCE_HEIGHT // 2 - 60))
    right, bottom = at((REFERENCE_WIDTH // 2 + 150, REFERENCE_HEIGHT // 2 + 60))
    centre = (slice(int(top), int(bottom)), slice(int(left), int(right)))
    if numpy.array_equal(summary[centre], popup_shown[centre]):
        fail("no summary shows over the popup")
    try:
        with open(global_file) as f:
            stored = json.load(f)
    except (OSError, ValueError) as error:
        fail(f"the imported bindings were not stored in {global_file}: {error}")
    if [list(entry)[0] for entry in stored.get("CC", [])] != ["7"]:
        fail(f"the global bindings file holds {stored}")

    xdotool(environment, "key", "Return")
    time.sleep(1)
    if program.poll() is not None:
        fail(f"the program died closing the summary with code {program.returncode}")
    quit_cleanly(program)


def refused_second_start(executable, environment, home):
    first, _ = start_program(executable, environment)
    second_log = os.path.join(home, "second.log")
    second = launch(executable, environment, second_log)
    try:
        box = wait_for_box_or_end(second, environment, 30)
        if box is None:
            fail(f"the refused start ended with code {second.returncode} without a box")
        time.sleep(1)
        if second.poll() is not None:
            fail("the refused start did not wait for its box to be closed")
        name = xdotool(environment, "getwindowname", box[0]).stdout.strip()
        if name != PRODUCT:
            fail(f"the refused start's box is titled {name!r}")
        xdotool(environment, "windowactivate", "--sync", box[0])
        xdotool(environment, "key", "--window", box[0], "Return")
        try:
            code = second.wait(timeout=20)
        except subprocess.TimeoutExpired:
            second.kill()
            fail("the refused start did not end when its box was closed")
        if code != 1:
            fail(f"the refused start ended with code {code}, not 1")
        if "does not start" not in read_log(second_log):
            fail("the refused start wrote no reason on its output")
    finally:
        kill_program(second)
        quit_program(first)


def main():
    executable, output_folder = sys.argv[1], sys.argv[2]
    with private_display() as display, tempfile.TemporaryDirectory() as home:
        environment = home_environment(display, home)
        import_through_the_popup(executable, environment, home, output_folder)
        refused_second_start(executable, environment, home)
    print("passed")


if __name__ == "__main__":
    main()
