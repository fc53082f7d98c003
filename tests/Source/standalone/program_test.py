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

import ctypes
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
PRODUCT = "QVN Veloria - Marrowind"


def juce_base64_encode(data: bytes) -> str:
    """JUCE's MemoryBlock::toBase64Encoding: byte count, '.', six-bit groups from the lowest bit up."""
    value = int.from_bytes(data, "little")
    groups = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(groups))


def juce_base64_decode(text: str) -> bytes:
    count, _, groups = text.partition(".")
    value = 0
    for i, character in enumerate(groups):
        value |= JUCE_BASE64.index(character) << (6 * i)
    size = int(count)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 1)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read_end)
    display = ":" + number.decode().strip()
    # A bare X server lacks the window-manager atoms JUCE reads without creating them.
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    for atom in ["KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_STATE",
                 "WM_TAKE_FOCUS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS",
                 "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                 "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO",
                 "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS"]:
        x11.XInternAtom(connection, atom.encode(), 0)
    x11.XCloseDisplay(connection)
    return server, display


def window_size(window, environment):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=environment,
                              capture_output=True, text=True).stdout
    return {k: int(v) for k, v in (line.split("=") for line in geometry.split()) if k in ("WIDTH", "HEIGHT")}


def run_program(executable, environment, screenshot=None, expected_size=None):
    """Starts the program, waits for its window, optionally photographs the screen, then ends it with
    SIGTERM. Returns the window's size: on a loaded machine the window can show before the program
    has sized it, so with expected_size the size is read again until it matches or 30 s have passed."""
    program = subprocess.Popen([executable], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    window = None
    deadline = time.monotonic() + 60
    while window is None and time.monotonic() < deadline:
        if program.poll() is not None:
            fail(f"the program ended at start-up with code {program.returncode}")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", PRODUCT], env=environment,
                               capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            window = found.stdout.split()[0]
        else:
            time.sleep(0.2)
    if window is None:
        program.kill()
        fail("no window appeared")
    time.sleep(1.0)  # let it paint
    size = window_size(window, environment)
    settle = time.monotonic() + 30
    while expected_size is not None and size != expected_size and time.monotonic() < settle:
        time.sleep(0.2)
        size = window_size(window, environment)
    if expected_size is not None:
        time.sleep(0.5)  # let the sized window paint before the photograph
    if screenshot:
        subprocess.run(["import", "-window", "root", screenshot], env=environment, check=True)
    program.send_signal(signal.SIGTERM)
    try:
        code = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        program.kill()
        fail("the program did not quit on SIGTERM")
    if code != 0:
        fail(f"the program quit with code {code}")
    return size


def read_settings(path):
    if not os.path.isfile(path):
        fail(f"no settings file at {path}")
    tree = ElementTree.parse(path)
    values = {e.get("name"): e for e in tree.getroot().iter("VALUE")}
    return tree, values


def decode_state(element):
    data = juce_base64_decode(element.get("val"))
    if not data.endswith(b"\0"):
        fail("the state does not end with a NUL byte")
    return json.loads(data[:-1].decode("utf-8"))


def main():
    executable, output = sys.argv[1], sys.argv[2]
    server, display = start_x_server()
    try:
        home = tempfile.mkdtemp(prefix="pyravin-program-")
        environment = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        environment.update({"DISPLAY": display, "PYRAVIN_HOME": home, "HOME": home, "JACK_NO_START_SERVER": "1"})
        for variable in ["PYRAVIN_DOCUMENTS_DIR", "PYRAVIN_USER_DATA_DIR", "PYRAVIN_SHARED_DIR",
                         "PYRAVIN_CACHE_DIR"]:
            environment.pop(variable, None)
        settings_path = os.path.join(home, ".config", PRODUCT + ".settings")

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
        text = json.dumps(state, indent=None).encode("utf-8") + b"\0"
        values["filterState"].set("val", juce_base64_encode(text))
        tree.write(settings_path, encoding="UTF-8", xml_declaration=True)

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
            text = json.dumps(state, indent=None).encode("utf-8") + b"\0"
            values["filterState"].set("val", juce_base64_encode(text))
            tree.write(settings_path, encoding="UTF-8", xml_declaration=True)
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
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
