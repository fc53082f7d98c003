"""A first start of the program while a JACK server runs, as a new user's: it opens JACK by itself and plays;
its quit keeps that device in the settings file (driver, ports, rate and buffer size), so that the next start,
with the server down, still knows JACK was used and keeps it for when the server runs again (the window then
says that JACK is not running, not that no device was found).

The server is a JACK server of the test's own (the dummy driver, no sound card) under a name no other process
uses, at a rate and a period that are not JUCE's defaults. A machine whose sound card the program opens
instead skips the test (code 77).

Usage: jack_program_test.py MARROWIND_EXECUTABLE
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (fail, new_home, private_display, quit_cleanly, read_log, read_settings,  # noqa: E402
                             start_program, wait_for)

SKIPPED = 77
RATE = 44100
PERIOD = 128
# Bounds of the server's start and of the program's ports' connections on a loaded machine.
SERVER_TIMEOUT_S = 20
CONNECT_TIMEOUT_S = 60


def jack_environment(server):
    environment = dict(os.environ)
    environment.update({"JACK_DEFAULT_SERVER": server, "JACK_NO_START_SERVER": "1",
                        "JACK_NO_AUDIO_RESERVATION": "1"})
    return environment


LISTING_TIMEOUT_S = 10


def connections(server):
    """jack_lsp -c's listing: each port, then its connections indented; empty when jack_lsp failed or hung
    (a JACK client now and then never returns on a loaded machine: the callers ask again until their own
    deadline)."""
    try:
        listed = subprocess.run(["jack_lsp", "-c"], env=jack_environment(server), capture_output=True, text=True,
                                timeout=LISTING_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        return ""
    return listed.stdout if listed.returncode == 0 else ""


def connected(listing, port, other):
    lines = listing.splitlines()
    if port not in lines:
        return False
    following = lines[lines.index(port) + 1:]
    for line in following:
        if not line.startswith(" "):
            return False
        if line.strip() == other:
            return True
    return False


def stored_setup(settings_path):
    _, values = read_settings(settings_path)
    if "audioSetup" not in values:
        fail("the settings hold no audioSetup")
    setup = values["audioSetup"].find("DEVICESETUP")
    if setup is None:
        fail(f"the settings' audioSetup is empty: {values['audioSetup'].attrib}")
    return setup.attrib


def check_jack_setup(setup, when):
    expected = {"deviceType": "JACK", "audioOutputDeviceName": "system", "audioInputDeviceName": "system"}
    for key, value in expected.items():
        if setup.get(key) != value:
            fail(f"{when}: {key} is {setup.get(key)!r}, not {value!r}: {setup}")
    if float(setup.get("audioDeviceRate", "0")) != RATE:
        fail(f"{when}: the rate {setup.get('audioDeviceRate')!r} is not the server's {RATE}: {setup}")
    if int(setup.get("audioDeviceBufferSize", "0")) != PERIOD:
        fail(f"{when}: the buffer size {setup.get('audioDeviceBufferSize')!r} is not the period {PERIOD}: {setup}")


def main():
    executable = sys.argv[1]
    server = f"pyravin-first-start-{os.getpid()}"
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE), "-p",
                              str(PERIOD)], env=jack_environment(server), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    home = None
    try:
        wait_for(lambda: "system:playback_1" in connections(server), SERVER_TIMEOUT_S,
                 "the JACK server did not come up")
        with private_display() as display:
            files, environment = new_home(display, "marrowind-jack-")
            home = files.home
            environment["JACK_DEFAULT_SERVER"] = server
            log = os.path.join(home, "first-start.log")

            # The first start opens the server's ports by itself and plays through them.
            program, _ = start_program(executable, environment, log)
            deadline = time.monotonic() + CONNECT_TIMEOUT_S
            while not connected(connections(server), "Marrowind:out_1", "system:playback_1"):
                if time.monotonic() > deadline:
                    quit_cleanly(program, log)
                    if os.path.isfile(files.settings):
                        _, values = read_settings(files.settings)
                        setup = values.get("audioSetup")
                        device = setup.find("DEVICESETUP") if setup is not None else None
                        if device is not None and device.get("deviceType") not in ("JACK", None):
                            print(f"skipped: the program opened {device.get('deviceType')}, not JACK")
                            sys.exit(SKIPPED)
                    fail(f"the program's ports were not connected to JACK's within {CONNECT_TIMEOUT_S} s:\n"
                         + connections(server) + read_log(log))
                time.sleep(0.2)
            quit_cleanly(program, log)
            check_jack_setup(stored_setup(files.settings), "after the first start")

            # The next start while the server is down keeps JACK for the start after it.
            jackd.terminate()
            jackd.wait(timeout=SERVER_TIMEOUT_S)
            program, _ = start_program(executable, environment, log)
            quit_cleanly(program, log)
            check_jack_setup(stored_setup(files.settings), "after a start without the server")
    finally:
        if jackd.poll() is None:
            jackd.terminate()
            jackd.wait()
        if home is not None:
            shutil.rmtree(home, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
