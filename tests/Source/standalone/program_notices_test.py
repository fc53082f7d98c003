"""Starts the program as a user would where its settings cannot be saved or its data folder is missing, under a
private X server with an empty home folder, and reads what its window tells (the window's notices also go to
the program's output, each line as "Told in the window: ...").

1. A folder in place of the settings file: the start-up notice says that the settings are not saved, and why.
2. A settings file that does not read as settings: the notice says it was kept aside, and under which name.
3. (root only: a small tmpfs home) A quit on a full disk: the next start's notice says that the settings could
   not be saved and why; the start after that says nothing of it.
4. A settings file of mode 0444 (run as an ordinary user, "nobody" when the test runs as root): the quit does
   not save a change over it, and the next start's notice says so and why.
4b. A first start (no settings file yet) whose quit cannot save them (the settings' folder is read-only, the
   program's own folder in it is not): the next start says the save failed and that it starts with the
   default settings (it used to say "it started with the settings saved before", when there were none).
5. No data folder (PYRAVIN_COMMON_DATA_DIR names an empty folder): the notice and the log say that the data
   folder (artwork and cabinets) was not found, where the program looked and which variable points it there.

Each start ends with a termination signal, as a desktop session ends it. With an output folder, a photograph of
the window without its data folder is written there (standalone-no-data-folder.png).

Usage: program_notices_test.py MARROWIND_EXECUTABLE [OUTPUT_FOLDER]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (PRODUCT_FOLDER, UserFiles, fail, home_environment, leave_free, new_home,  # noqa: E402
                             place_window_off_screen, private_display, quit_cleanly, quit_program, read_log,
                             resources_folder, small_disk_home, start_program, wait_for_settled_window,
                             write_png)

TOLD = "Told in the window: "


def told_lines(log):
    return [line.split(TOLD, 1)[1] for line in log.splitlines() if TOLD in line]


def as_user(uid):
    """What a child runs first to become the user uid (None: stay who we are)."""
    if uid is None:
        return None

    def become():
        os.setgroups([])
        os.setgid(uid)
        os.setuid(uid)
    return become


def run(executable, environment, log_path, expected=(), photograph=None, uid=None):
    """Starts the program, waits for its window to show settled (its first idle steps, which tell the start-up
    notice, have run), optionally writes that photograph, quits it and returns its output (the program writes
    its lines out at the latest when it ends), failing unless a told line holds each text of expected."""
    program, window = start_program(executable, environment, log_path, preexec_fn=as_user(uid))
    screen = wait_for_settled_window(window, environment)
    if photograph:
        write_png(photograph, screen)
    quit_cleanly(program)
    output = read_log(log_path)
    for text in expected:
        if not any(text in line for line in told_lines(output)):
            fail(f"the window did not tell: {text}\nthe program wrote:\n{output}")
    return output


def folder_in_place_of_the_settings(executable, display):
    files, environment = new_home(display, "pyravin-notices-")
    settings = files.settings
    os.makedirs(settings)
    log = run(executable, environment, os.path.join(files.home, "program.log"),
              [f"The settings could not be read and are not saved: {settings} is not a regular file"])
    if not os.path.isdir(settings):
        fail("the folder in place of the settings file was replaced")
    print("1. folder in place of the settings file:", told_lines(log)[0])
    shutil.rmtree(files.home)


def unreadable_settings_kept_aside(executable, display):
    files, environment = new_home(display, "pyravin-notices-")
    settings = files.settings
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as f:
        f.write("not settings")
    log = run(executable, environment, os.path.join(files.home, "program.log"),
              [f"The settings file {settings} could not be read; it was kept as {settings}.unreadable"])
    with open(settings + ".unreadable") as f:
        if f.read() != "not settings":
            fail("the unreadable settings file was not kept aside with its bytes")
    print("2. unreadable settings file:", told_lines(log)[0])
    shutil.rmtree(files.home)


def quit_on_a_full_disk(executable, display):
    if os.geteuid() != 0:
        print("3. skipped: mounting the small file system needs root")
        return
    with small_disk_home("pyravin-notices-disk-") as folders:
        if folders is None:
            print("3. skipped: a tmpfs could not be mounted")
            return
        home, log_folder = folders
        environment = home_environment(display, home)
        settings = UserFiles(home).settings
        log_path = os.path.join(log_folder, "program.log")
        run(executable, environment, log_path)

        # The quit finds the disk full: the settings are not saved. With 4 KiB free the note keeps the reason;
        # with nothing free it cannot, and the next start still says that the save failed.
        for free, expected in [(4096, "The settings could not be saved: No space left on device"),
                               (0, "The settings could not be saved, and no room was left to keep the reason")]:
            place_window_off_screen(settings)
            program, _ = start_program(executable, environment, log_path)
            filler = leave_free(home, free)
            quit_program(program)
            os.remove(filler)
            attempts = read_log(log_path).count("Settings not saved to " + settings)
            if attempts != 1:
                fail(f"the quit on the full disk tried {attempts} saves of the settings, not one:\n"
                     f"{read_log(log_path)}")

            log = run(executable, environment, log_path, [expected, "This happened when the program last closed"])
            told = told_lines(log)
            if not any(settings in line for line in told):
                fail(f"the notice does not name the settings file: {told}")
            print(f"3. quit on a full disk ({free} bytes free), the next start:", " / ".join(told))
            log = run(executable, environment, log_path)
            if told_lines(log):
                fail(f"the start after that told again: {told_lines(log)}")


def read_only_settings(executable, display):
    """As an ordinary user (root writes whatever the mode bits say): a settings file of mode 0444 keeps the
    quit from saving a change, and the next start says so."""
    uid = None
    if os.geteuid() == 0:
        uid = 65534  # nobody
        if subprocess.run(["test", "-x", executable], preexec_fn=as_user(uid)).returncode != 0:
            print("4. skipped: no ordinary user may run the program here")
            return
    files, environment = new_home(display, "pyravin-notices-")
    try:
        if uid is not None:
            os.chown(files.home, uid, uid)
        log_folder = tempfile.mkdtemp(prefix="pyravin-notices-log-")
        log_path = os.path.join(log_folder, "program.log")
        settings = files.settings
        run(executable, environment, log_path, uid=uid)
        place_window_off_screen(settings)
        os.chmod(settings, 0o444)
        with open(settings, "rb") as f:
            before = f.read()
        log = run(executable, environment, log_path, uid=uid)
        if "Settings not saved to " + settings not in log:
            fail(f"the quit saved over the read-only settings file:\n{log}")
        log = run(executable, environment, log_path,
                  ["The settings could not be saved: Permission denied", settings,
                   "This happened when the program last closed"], uid=uid)
        with open(settings, "rb") as f:
            if f.read() != before:
                fail("the read-only settings file changed")
        print("4. read-only settings file, the next start:", " / ".join(told_lines(log)))
        shutil.rmtree(log_folder)
    finally:
        shutil.rmtree(files.home, ignore_errors=True)


def first_start_that_cannot_save(executable, display):
    """As an ordinary user, a first start in a home whose settings folder is read-only: no settings were saved
    before, so the next start begins with the default ones, and says so."""
    uid = None
    if os.geteuid() == 0:
        uid = 65534  # nobody
        if subprocess.run(["test", "-x", executable], preexec_fn=as_user(uid)).returncode != 0:
            print("4b. skipped: no ordinary user may run the program here")
            return
    files, environment = new_home(display, "pyravin-notices-")
    log_folder = tempfile.mkdtemp(prefix="pyravin-notices-log-")
    try:
        os.makedirs(files.program_data)
        if uid is not None:
            for folder, _, _ in os.walk(files.home):
                os.chown(folder, uid, uid)
        os.chmod(files.config, 0o555)
        log_path = os.path.join(log_folder, "program.log")
        run(executable, environment, log_path, uid=uid)
        if os.path.lexists(files.settings):
            fail("the settings were saved into the read-only folder")
        log = run(executable, environment, log_path,
                  ["The settings could not be saved: Permission denied",
                   "This happened when the program last closed: no settings had been saved before, so it started "
                   "with the default settings."], uid=uid)
        if any("settings saved before" in line for line in told_lines(log)):
            fail(f"the notice speaks of settings saved before, though there were none: {told_lines(log)}")
        print("4b. first start that could not save, the next start:", " / ".join(told_lines(log)))
    finally:
        if os.path.isdir(files.config):
            os.chmod(files.config, 0o755)
        shutil.rmtree(files.home, ignore_errors=True)
        shutil.rmtree(log_folder, ignore_errors=True)


def no_data_folder(executable, display, output):
    files, environment = new_home(display, "pyravin-notices-")
    empty = tempfile.mkdtemp(prefix="pyravin-no-data-")
    environment["PYRAVIN_COMMON_DATA_DIR"] = empty
    resources = resources_folder(empty)
    expected = (f"The program's data folder (artwork and cabinets) was not found: it looked for {resources}. "
                f"Set PYRAVIN_COMMON_DATA_DIR to the folder that holds {PRODUCT_FOLDER}/Resources")
    photograph = os.path.join(output, "standalone-no-data-folder.png") if output else None
    log = run(executable, environment, os.path.join(files.home, "program.log"), [expected], photograph)
    if not any(expected in line and TOLD not in line for line in log.splitlines()):
        fail(f"the log does not say it outside the window's notice:\n{log}")
    print("5. no data folder:", [line for line in told_lines(log) if expected in line][0])
    shutil.rmtree(files.home)
    os.rmdir(empty)


def main():
    executable = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) > 2 else None
    with private_display() as display:
        folder_in_place_of_the_settings(executable, display)
        unreadable_settings_kept_aside(executable, display)
        quit_on_a_full_disk(executable, display)
        read_only_settings(executable, display)
        first_start_that_cannot_save(executable, display)
        no_data_folder(executable, display, output)
        print("OK")


if __name__ == "__main__":
    main()
