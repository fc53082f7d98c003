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
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (SAVING_SUFFIX, UserFiles, fail, home_environment, leave_free,  # noqa: E402
                             place_window_off_screen, private_display, quit_program, read_log, small_disk_home,
                             start_program)

SKIPPED = 77
FREE_BYTES = [4096, 8192, 4096, 8192, 4096]


def main():
    executable = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: mounting the small file system needs root")
        return SKIPPED
    with small_disk_home("pyravin-full-disk-") as folders, private_display() as display:
        if folders is None:
            print("SKIPPED: a tmpfs could not be mounted")
            return SKIPPED
        home, log_folder = folders
        environment = home_environment(display, home)
        settings_path = UserFiles(home).settings
        log_path = os.path.join(log_folder, "program.log")

        quit_program(start_program(executable, environment, log_path)[0])
        if not os.path.isfile(settings_path):
            fail("the first quit wrote no settings file")

        failures = []
        for run, wanted in enumerate(FREE_BYTES, 1):
            place_window_off_screen(settings_path)
            with open(settings_path, "rb") as f:
                before = f.read()
            program, _ = start_program(executable, environment, log_path)
            filler = leave_free(home, wanted)
            code = quit_program(program)
            with open(settings_path, "rb") as f:
                after = f.read()
            output = read_log(log_path)
            os.remove(filler)
            try:
                root = ElementTree.fromstring(after)
                names = {e.get("name") for e in root.iter("VALUE")}
                readable = "audioSetup" in names and "filterState" in names
            except ElementTree.ParseError:
                readable = False
            logged = "Settings not saved to " + settings_path in output
            leftovers = sorted(n for n in os.listdir(os.path.dirname(settings_path)) if SAVING_SUFFIX in n)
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
        quit_program(start_program(executable, environment, log_path)[0])
        with open(settings_path + ".unreadable", "rb") as f:
            if f.read() != whole[:4096]:
                fail("the unreadable settings file was not kept aside with its bytes")
        names = {e.get("name") for e in ElementTree.parse(settings_path).getroot().iter("VALUE")}
        if "audioSetup" not in names:
            fail("no new settings file was written after the unreadable one was kept aside")
        if "it was kept as " + settings_path + ".unreadable" not in read_log(log_path):
            fail("keeping the unreadable settings file aside was not logged")
        print("OK")
        return 0


if __name__ == "__main__":
    sys.exit(main())
