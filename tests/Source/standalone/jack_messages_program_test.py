"""Starts without a JACK server, as on a desktop that plays through ALSA: the program's output holds none of
libjack's lines (each try to reach a server used to write five, "Cannot connect to server socket err = No such
file or directory" first, twice at a start). A start whose settings ask for JACK tells in one line of its own,
with libjack's reason, that JACK is not running.

The server the program looks for has a name no process uses (JACK_DEFAULT_SERVER).

Usage: jack_messages_program_test.py MARROWIND_EXECUTABLE
"""

import os
import shutil
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import fail, new_home, private_display, quit_cleanly, read_log, start_program  # noqa: E402

# How libjack's own lines begin.
LIBJACK_LINES = ("Cannot connect to server", "jack server is not running", "JackShmReadWritePtr")


def lines_mentioning_jack(log):
    text = read_log(log)
    for line in text.splitlines():
        if line.startswith(LIBJACK_LINES):
            fail(f"libjack's line {line!r} is in the program's output:\n{text}")
    return [line for line in text.splitlines() if "jack" in line.lower()]


def store_jack_setup(settings_path):
    """The settings' audio setup replaced by the one the settings dialog stores for JACK's system ports."""
    tree = ElementTree.parse(settings_path)
    root = tree.getroot()
    for value in root.findall("VALUE"):
        if value.get("name") == "audioSetup":
            root.remove(value)
    value = ElementTree.SubElement(root, "VALUE", name="audioSetup")
    ElementTree.SubElement(value, "DEVICESETUP", deviceType="JACK", audioOutputDeviceName="system",
                           audioInputDeviceName="system")
    tree.write(settings_path, encoding="UTF-8", xml_declaration=True)


def main():
    executable = sys.argv[1]
    home = None
    try:
        with private_display() as display:
            files, environment = new_home(display, "marrowind-jack-messages-")
            home = files.home
            environment["JACK_DEFAULT_SERVER"] = f"pyravin-absent-{os.getpid()}"
            log = os.path.join(home, "start.log")

            program, _ = start_program(executable, environment, log)
            quit_cleanly(program, log)
            told = lines_mentioning_jack(log)
            if told:
                fail(f"a first start without JACK mentions it: {told}")

            store_jack_setup(files.settings)
            program, _ = start_program(executable, environment, log)
            quit_cleanly(program, log)
            told = lines_mentioning_jack(log)
            if len(told) != 1 or not told[0].startswith("[WARN ] JACK is not running") \
                    or "Cannot connect to server" not in told[0]:
                fail(f"a start with JACK stored does not tell in one line that JACK is not running, and why:\n"
                     + read_log(log))
    finally:
        if home is not None:
            shutil.rmtree(home, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
