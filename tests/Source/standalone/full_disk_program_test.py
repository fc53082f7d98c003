"""Quits the program five times on a nearly full disk and checks that its settings file survives each time.

The home folder is a small tmpfs (mounting one needs root; without it the test is skipped). A first start and quit
with room to spare writes the settings file. Then five times: the settings file is given a window place off the
screen (the program puts its window back on it: a new place to store), the program starts and its window shows, a
filler file takes all but 4 or 8 KiB of the disk, and a termination signal runs the quit sequence. The settings
file must then hold exactly the bytes it held before and still parse with its audio setup and state, no temporary
file may be left beside it, and the program's output must say that the settings were not saved. The filler is
removed before the next start. Last, the settings file is cut to its first 4096 bytes: the next start keeps it
aside as ".unreadable", says so, and the quit writes a new one.

Usage: full_disk_program_test.py MARROWIND_EXECUTABLE
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_test import (PRODUCT, fail, home_environment, quit_program, start_x_server,  # noqa: E402
                          stop_x_server, wait_for_window)

SKIPPED = 77
FREE_BYTES = [4096, 8192, 4096, 8192, 4096]


def free_bytes(folder):
    info = os.statvfs(folder)
    return info.f_bavail * info.f_frsize


def leave_free(folder, wanted):
    """Fills the file system with a filler file until exactly wanted bytes are free."""
    path = os.path.join(folder, "filler")
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    page = b"x" * 4096
    size = 0
    try:
        while True:
            size += os.write(descriptor, page)
    except OSError:
        pass
    os.ftruncate(descriptor, max(0, size - wanted))
    os.close(descriptor)
    if free_bytes(folder) != wanted:
        fail(f"could not leave {wanted} bytes free (free: {free_bytes(folder)})")
    return path


# Programs started, ended when the test ends early.
started = []


def start(executable, environment, log):
    program = subprocess.Popen([executable], env=environment, stdout=log, stderr=subprocess.STDOUT)
    started.append(program)
    if wait_for_window(program, environment, 60) is None:
        program.kill()
        fail("the window did not show within 60 s")
    return program


def place_window_off_screen(settings_path):
    """Stores a window place far off the screen in the settings file, as a player's larger screen that is gone
    now would leave it: the program puts its window back on the screen, and its quit has the new place to store.
    (A window moved from outside would do too, but the program learns of such a move only when its message loop
    gets to the X server's event, which a termination signal sent at once can overtake.)"""
    with open(settings_path, "r", encoding="utf-8") as f:
        text = f.read()
    placed, count = re.subn(r'(<VALUE name="windowX" val=")-?[0-9]+(")', r"\g<1>5000\g<2>", text)
    if count != 1:
        fail("the settings file holds no window place")
    with open(settings_path, "w", encoding="utf-8") as f:
        f.write(placed)


def main():
    executable = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: mounting the small file system needs root")
        return SKIPPED
    home = tempfile.mkdtemp(prefix="pyravin-full-disk-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,mode=0700", "tmpfs", home]).returncode != 0:
        print("SKIPPED: a tmpfs could not be mounted")
        os.rmdir(home)
        return SKIPPED
    server, display = start_x_server()
    log_folder = tempfile.mkdtemp(prefix="pyravin-full-disk-log-")
    try:
        environment = home_environment(display, home)
        settings_path = os.path.join(home, ".config", PRODUCT + ".settings")
        log_path = os.path.join(log_folder, "program.log")

        with open(log_path, "wb") as log:
            quit_program(start(executable, environment, log))
        if not os.path.isfile(settings_path):
            fail("the first quit wrote no settings file")

        failures = []
        for run, wanted in enumerate(FREE_BYTES, 1):
            place_window_off_screen(settings_path)
            with open(settings_path, "rb") as f:
                before = f.read()
            with open(log_path, "wb") as log:
                program = start(executable, environment, log)
                filler = leave_free(home, wanted)
                code = quit_program(program)
            with open(settings_path, "rb") as f:
                after = f.read()
            with open(log_path, "rb") as f:
                output = f.read().decode("utf-8", "replace")
            os.remove(filler)
            try:
                root = ElementTree.fromstring(after)
                names = {e.get("name") for e in root.iter("VALUE")}
                readable = "audioSetup" in names and "filterState" in names
            except ElementTree.ParseError:
                readable = False
            logged = "Settings not saved to " + settings_path in output
            leftovers = sorted(n for n in os.listdir(os.path.dirname(settings_path)) if ".saving-" in n)
            print(f"run {run}: {wanted} bytes free at quit, settings file {len(before)} -> {len(after)} bytes, "
                  f"{'unchanged' if after == before else 'CHANGED'}, {'reads' if readable else 'UNREADABLE'}, "
                  f"{'failure logged' if logged else 'NO LOG LINE'}, exit code {code}")
            if after != before or not readable or not logged or leftovers:
                failures.append(run)
        if failures:
            fail(f"the settings file did not survive runs {failures}")

        # A file cut short as the disk once cut it is kept aside at the next start and a new one is written.
        with open(settings_path, "rb") as f:
            whole = f.read()
        with open(settings_path, "wb") as f:
            f.write(whole[:4096])
        with open(log_path, "wb") as log:
            quit_program(start(executable, environment, log))
        with open(settings_path + ".unreadable", "rb") as f:
            if f.read() != whole[:4096]:
                fail("the unreadable settings file was not kept aside with its bytes")
        names = {e.get("name") for e in ElementTree.parse(settings_path).getroot().iter("VALUE")}
        if "audioSetup" not in names:
            fail("no new settings file was written after the unreadable one was kept aside")
        with open(log_path, "rb") as f:
            if b"it was kept as " + (settings_path + ".unreadable").encode() not in f.read():
                fail("keeping the unreadable settings file aside was not logged")
        print("OK")
        return 0
    finally:
        for program in started:
            if program.poll() is None:
                program.kill()
                program.wait()
        shutil.rmtree(log_folder, ignore_errors=True)
        stop_x_server(server)
        subprocess.run(["umount", "-l", home])
        os.rmdir(home)


if __name__ == "__main__":
    sys.exit(main())
