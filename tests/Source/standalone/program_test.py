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
import zlib

import numpy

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


def stop_x_server(server):
    """Ends the X server. It quits when its main loop next wakes after a SIGTERM; one that lands just before it
    goes to sleep is seen only at its next timer, minutes later, so the signal is sent again until it has gone,
    and a server still there after 10 s is killed."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        server.terminate()
        try:
            server.wait(timeout=0.05)
            return
        except subprocess.TimeoutExpired:
            pass
    server.kill()
    server.wait()


def window_size(window, environment):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=environment,
                              capture_output=True, text=True).stdout
    return {k: int(v) for k, v in (line.split("=") for line in geometry.split()) if k in ("WIDTH", "HEIGHT")}


def window_geometry(window, environment):
    """The window's position on the screen and its size: x, y, width, height (None when unknown)."""
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=environment,
                              capture_output=True, text=True).stdout
    values = dict(line.split("=") for line in geometry.split() if "=" in line)
    try:
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    except (KeyError, ValueError):
        return None


def photograph_screen(environment):
    """The whole screen as a height x width x 3 array of bytes (None when the capture failed)."""
    captured = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=environment,
                              capture_output=True)
    # A binary PPM: "P6", width, height and the largest value, each followed by one white-space byte.
    fields = captured.stdout.split(maxsplit=4)
    if captured.returncode != 0 or len(fields) != 5 or fields[0] != b"P6" or fields[3] != b"255":
        return None
    width, height = int(fields[1]), int(fields[2])
    pixels = captured.stdout[len(captured.stdout) - width * height * 3:]
    if len(pixels) != width * height * 3:
        return None
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(height, width, 3)


def is_painted(screen, geometry, cells=4):
    """A painted window: the screen is not one colour, and every cell of a cells x cells grid over the window
    holds pixels that differ from the background (the screen's colour outside the window). A window that is
    mapped but not yet painted, or painted only over its earlier, smaller size, leaves cells of background."""
    if screen is None or geometry is None:
        return False
    if (screen == screen[0, 0]).all():
        return False
    x, y, width, height = geometry
    screen_height, screen_width, _ = screen.shape
    left, top = max(0, x), max(0, y)
    right, bottom = min(screen_width, x + width), min(screen_height, y + height)
    if right - left < cells or bottom - top < cells:
        return False
    outside = numpy.ones((screen_height, screen_width), dtype=bool)
    outside[top:bottom, left:right] = False
    background = screen[outside][0] if outside.any() else numpy.zeros(3, dtype=numpy.uint8)
    differs = (screen[top:bottom, left:right] != background).any(axis=2)
    rows = numpy.array_split(differs, cells, axis=0)
    return all(cell.any() for row in rows for cell in numpy.array_split(row, cells, axis=1))


def write_png(path, screen):
    """Writes an RGB picture as a PNG file (8 bits per channel, no filter)."""
    height, width, _ = screen.shape
    rows = b"".join(b"\0" + screen[row].tobytes() for row in range(height))

    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data
                + zlib.crc32(kind + data).to_bytes(4, "big"))

    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    with open(path, "wb") as picture:
        picture.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6))
                      + chunk(b"IEND", b""))


def wait_for_painted_window(window, environment, timeout=30):
    """Photographs the screen until the window shows painted (is_painted) and returns that photograph; fails
    when timeout seconds pass without it. A mapped window is not yet a painted one on a loaded machine."""
    deadline = time.monotonic() + timeout
    while True:
        screen = photograph_screen(environment)
        if is_painted(screen, window_geometry(window, environment)):
            return screen
        if time.monotonic() > deadline:
            fail(f"the window was not painted within {timeout} s")
        time.sleep(0.2)


def wait_for_settled_window(window, environment, timeout=30):
    """Photographs the screen until the window shows painted and two photographs in a row, taken 0.2 s (six of
    the window's 30 Hz idle ticks) apart, are the same, and returns the last; fails when timeout seconds pass
    without it. A window painted once may not yet show what its first idle ticks fill in (selectors, tempo)."""
    deadline = time.monotonic() + timeout
    earlier = wait_for_painted_window(window, environment, timeout)
    while True:
        time.sleep(0.2)
        screen = photograph_screen(environment)
        if screen is not None and earlier is not None and numpy.array_equal(screen, earlier):
            return screen
        if time.monotonic() > deadline:
            fail(f"the window did not settle within {timeout} s")
        earlier = screen


def wait_for_window(program, environment, timeout):
    """The id of the program's visible window once it shows, or None after timeout seconds; fails when the
    program ends first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if program.poll() is not None:
            fail(f"the program ended at start-up with code {program.returncode}")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", PRODUCT], env=environment,
                               capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.1)
    return None


def peak_resident_kb(pid):
    """The most resident memory the process has had, in kB (0 when its status cannot be read)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def home_environment(display, home, also_unset=()):
    """The environment of a program started as a user would on the display, with home as its home folder: no
    XDG_ folder variables and none of the program's folder variables (also_unset: further variables to drop),
    so that every folder it uses lies below home; JACK is not started by the program."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    environment.update({"DISPLAY": display, "PYRAVIN_HOME": home, "HOME": home, "JACK_NO_START_SERVER": "1"})
    for variable in ["PYRAVIN_DOCUMENTS_DIR", "PYRAVIN_USER_DATA_DIR", "PYRAVIN_SHARED_DIR", "PYRAVIN_CACHE_DIR",
                     *also_unset]:
        environment.pop(variable, None)
    return environment


def quit_program(program):
    """Ends the program with SIGTERM as a desktop session does and returns its exit code; fails when it has not
    quit within a minute."""
    program.send_signal(signal.SIGTERM)
    try:
        return program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        program.kill()
        fail("the program did not quit on SIGTERM")


def run_program(executable, environment, screenshot=None, expected_size=None):
    """Starts the program, waits for its window, optionally photographs the screen once the window shows
    painted, then ends it with SIGTERM. Returns the window's size: on a loaded machine the window can show
    before the program has sized it, so with expected_size the size is read again until it matches or 30 s
    have passed."""
    program = subprocess.Popen([executable], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    window = wait_for_window(program, environment, 60)
    if window is None:
        program.kill()
        fail("no window appeared")
    size = window_size(window, environment)
    settle = time.monotonic() + 30
    while expected_size is not None and size != expected_size and time.monotonic() < settle:
        time.sleep(0.2)
        size = window_size(window, environment)
    if screenshot:
        write_png(screenshot, wait_for_settled_window(window, environment))
    code = quit_program(program)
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
        environment = home_environment(display, home)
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
        stop_x_server(server)


if __name__ == "__main__":
    main()
