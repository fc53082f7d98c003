"""The programs the program starts while it plays leave its audio thread alone: the desktop's file dialog and the
PDF viewer of the manual, with stand-ins for zenity, kdialog and xdg-open first on PATH.

The program plays through a JACK server of the test's own (the dummy driver, 48 kHz, 128 frames) with a probe
preloaded into it (JackCallbackProbe.cpp) that counts the calls of its JACK process callback, those in which the
thread blocked, and the program's calls of fork(). Three file dialogs from the MIDI settings popup (an Export
that picks a file, an Import and an Export that are cancelled) and two opens of the manual ("?") then block no
callback and fork nothing: a fork copies the program's memory map, and the audio thread waits for it. The
stand-ins record how they were started: the dialog gets the title, the pattern and the start folder the program
asks for, the viewer the manual's path; the exported file is written where the dialog said; no stand-in is left
unreaped.

A machine whose sound card the program opens instead of JACK skips the test (code 77).

Usage: started_programs_audio_test.py MARROWIND_EXECUTABLE PROBE_LIBRARY
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_program_test import (CONNECT_TIMEOUT_S, SERVER_TIMEOUT_S, connected, connections,  # noqa: E402
                               jack_environment)
from program_harness import (PRODUCT, PRODUCT_FOLDER, UserFiles, click, fail, home_environment,  # noqa: E402
                             photograph_screen, private_display, quit_cleanly, read_log, reference_points,
                             start_program, wait_for, wait_for_settled_window)

SKIPPED = 77
RATE = 48000
PERIOD = 128
# Places in the window at its reference size (1600 x 900): the footer's MIDI button, the popup's buttons, "?".
MIDI_BUTTON = (1280, 830)
IMPORT_BUTTON = (1050, 800)
EXPORT_BUTTON = (1170, 800)
POPUP_CLOSE_BUTTON = (1230, 80)
MANUAL_BUTTON = (1564, 54)
# How long a click may take to start its program on a loaded machine before it is given again.
CLICK_TIMEOUT_S = 10
# Bound of a stand-in's run and of its reaping.
STAND_IN_TIMEOUT_S = 30
# Callbacks that must run after the last action before the counts are read: any that was held up by it has
# ended by then (a few periods of 2.7 ms).
SETTLING_CALLBACKS = 50

PROBE_FIELDS = ["callbacks", "blocked", "longest_us", "allocations", "frees", "forks", "callbacks_set"]

STAND_IN = """#!/usr/bin/python3
# A stand-in for {name}: records how it was started, answers with the test's answer file (zenity: the path it
# holds, nothing and code 1 when it is empty) and records its end.
import json, os, sys
def record(event):
    with open({log!r}, "a") as f:
        f.write(json.dumps({{"name": {name!r}, "event": event, "args": sys.argv[1:], "cwd": os.getcwd(),
                             "windowid": os.environ.get("WINDOWID", "")}}) + "\\n")
record("started")
answer = ""
if {name!r} == "zenity":
    with open({answer!r}) as f:
        answer = f.read()
    if answer:
        print(answer)
record("ended")
sys.exit(0 if answer or {name!r} == "xdg-open" else 1)
"""


def read_probe(path):
    with open(path, "rb") as f:
        data = f.read(8 * len(PROBE_FIELDS))
    if len(data) < 8 * len(PROBE_FIELDS):
        return dict.fromkeys(PROBE_FIELDS, 0)
    return dict(zip(PROBE_FIELDS, struct.unpack(f"<{len(PROBE_FIELDS)}q", data)))


def stand_in_calls(log):
    if not os.path.isfile(log):
        return []
    with open(log) as f:
        return [json.loads(line) for line in f if line.strip()]


def children_of(pid):
    """The ids of the process's living or unreaped children."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += f.read().split()
        except OSError:
            pass
    return found


def main():
    executable, probe_library = sys.argv[1], sys.argv[2]
    server = f"pyravin-started-programs-{os.getpid()}"
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE), "-p",
                              str(PERIOD)], env=jack_environment(server), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="marrowind-started-")
    try:
        wait_for(lambda: "system:playback_1" in connections(server), SERVER_TIMEOUT_S,
                 "the JACK server did not come up")
        with private_display() as display:
            home = os.path.join(work, "home")
            os.makedirs(home)
            files = UserFiles(home)
            environment = home_environment(display, home, also_unset=["KDE_FULL_SESSION", "WINDOWID"])
            environment["JACK_DEFAULT_SERVER"] = server

            # The stand-ins, first on PATH.
            stand_ins = os.path.join(work, "bin")
            os.makedirs(stand_ins)
            calls_log = os.path.join(work, "calls.log")
            answer = os.path.join(work, "answer")
            open(answer, "w").close()
            for name in ["zenity", "kdialog", "xdg-open"]:
                path = os.path.join(stand_ins, name)
                with open(path, "w") as f:
                    f.write(STAND_IN.format(name=name, log=calls_log, answer=answer))
                os.chmod(path, 0o755)
            environment["PATH"] = stand_ins + os.pathsep + environment.get("PATH", "/usr/bin:/bin")

            # The manual where "?" looks first.
            manual = os.path.join(home, "Documents", PRODUCT_FOLDER, "Manual", f"{PRODUCT} - User Manual.pdf")
            os.makedirs(os.path.dirname(manual))
            with open(manual, "wb") as f:
                f.write(b"%PDF-1.4\n")

            probe = os.path.join(work, "probe")
            environment["LD_PRELOAD"] = probe_library
            environment["JACK_CALLBACK_PROBE_FILE"] = probe
            environment["JACK_CALLBACK_PROBE_PROGRAM"] = os.path.realpath(executable)
            log = os.path.join(work, "program.log")

            program, window = start_program(executable, environment, log)
            deadline = time.monotonic() + CONNECT_TIMEOUT_S
            while not connected(connections(server), "Marrowind:out_1", "system:playback_1"):
                if time.monotonic() > deadline:
                    quit_cleanly(program, log)
                    if "JACK" not in read_log(log) and read_probe(probe)["callbacks_set"] == 0:
                        print("skipped: the program did not open JACK")
                        sys.exit(SKIPPED)
                    fail(f"the program's ports were not connected to JACK's within {CONNECT_TIMEOUT_S} s:\n"
                         + connections(server) + read_log(log))
                time.sleep(0.2)
            wait_for(lambda: read_probe(probe)["callbacks"] > SETTLING_CALLBACKS, CONNECT_TIMEOUT_S,
                     "the probe counted no process callbacks (was it preloaded?)")
            wait_for_settled_window(window, environment)
            at = reference_points(window, environment)

            def wait_until_done(name, count, what):
                """Waits for the count-th call of the stand-in to have ended and been reaped; returns its record."""
                def done():
                    ended = [c for c in stand_in_calls(calls_log) if c["name"] == name and c["event"] == "ended"]
                    return len(ended) >= count and not children_of(program.pid) and ended[count - 1]
                return wait_for(done, STAND_IN_TIMEOUT_S, f"{what}: the stand-in {name} did not end and get reaped")

            def click_until_started(point, name, what):
                """Clicks the point until a new call of the stand-in starts (a click on a loaded machine can be
                lost); returns the number of its calls."""
                def started():
                    return len([c for c in stand_in_calls(calls_log)
                                if c["name"] == name and c["event"] == "started"])
                before = started()
                for attempt in range(3):
                    click(environment, *at(point))
                    deadline = time.monotonic() + CLICK_TIMEOUT_S
                    while started() == before and time.monotonic() < deadline:
                        time.sleep(0.2)
                    if started() > before:
                        return started()
                fail(f"{what} started no {name}:\n{read_log(log)}")

            before = read_probe(probe)

            # The MIDI popup, then its three dialogs.
            shown = photograph_screen(environment)
            click(environment, *at(MIDI_BUTTON))
            wait_for(lambda: not numpy.array_equal(photograph_screen(environment), shown), 10, "no MIDI popup")
            time.sleep(0.5)
            exported = os.path.join(home, "exported.kvmb")
            dialogs = [("Export", EXPORT_BUTTON, exported), ("Import", IMPORT_BUTTON, ""),
                       ("Export", EXPORT_BUTTON, "")]
            records = []
            for what, button, picked in dialogs:
                with open(answer, "w") as f:
                    f.write(picked)
                count = click_until_started(button, "zenity", what)
                records.append(wait_until_done("zenity", count, what))
                if picked:
                    wait_for(lambda: os.path.isfile(exported), STAND_IN_TIMEOUT_S,
                             f"the exported bindings were not written to {exported}")

            # The manual, twice.
            click(environment, *at(POPUP_CLOSE_BUTTON))
            time.sleep(0.5)
            for _ in range(2):
                count = click_until_started(MANUAL_BUTTON, "xdg-open", "the manual's button")
                opened = wait_until_done("xdg-open", count, "the manual")
                if opened["args"] != [manual]:
                    fail(f"xdg-open was given {opened['args']}, not the manual {manual}")

            reached = read_probe(probe)["callbacks"]
            wait_for(lambda: read_probe(probe)["callbacks"] >= reached + SETTLING_CALLBACKS, CONNECT_TIMEOUT_S,
                     "the process callbacks stopped")
            after = read_probe(probe)
            quit_cleanly(program, log)

            during = {k: after[k] - before[k] for k in PROBE_FIELDS if k != "longest_us"}
            print(f"during three file dialogs and two opens of the manual: {during['callbacks']} callbacks, "
                  f"{during['blocked']} blocked, {during['allocations']} allocations and {during['frees']} frees "
                  f"on the audio thread, {during['forks']} forks; the longest callback of the run took "
                  f"{after['longest_us'] / 1000:.2f} ms")
            if during["blocked"] != 0 or during["forks"] != 0:
                fail(f"the audio thread blocked in {during['blocked']} callbacks (the longest of the run took "
                     f"{after['longest_us'] / 1000:.1f} ms) and the program forked {during['forks']} times")

            # The dialogs as the program asked for them.
            folder = os.path.dirname(files.bindings)
            expected = [["--file-selection", "--confirm-overwrite", "--title=Save Global MIDI Bindings to file...",
                         "--save", "--file-filter=*.kvmb"],
                        ["--file-selection", "--title=Select a Global MIDI Bindings file to import...",
                         "--file-filter=*.kvmb"]]
            for record, wanted in zip(records, [expected[0], expected[1], expected[0]]):
                if (record["args"][:len(wanted)] != wanted or record["cwd"] != folder
                        or record["windowid"] in ("", "0")):
                    fail(f"the dialog was started with {record}; expected {wanted} in {folder} above the window")
    finally:
        if jackd.poll() is None:
            jackd.terminate()
            jackd.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
