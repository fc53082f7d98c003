"""What the program tests share: a private X server, the program started under it as a user would start it and
its window waited for, its quit, the files it keeps for a user below a test's home folder, the state in its
settings file, bank files, and the screen photographed.

Every wait is bounded and ends as soon as what it waits for is there. The scripts import this module from their
own folder (each puts that folder first on the module path, wherever CTest or a shell starts it from).

A failed check ends the test with "FAILED: ..." and code 1 (fail); the programs started here that still run
then are ended with the private X server.
"""

import contextlib
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zlib

import numpy


def _player_files():
    """The program's own list of the player's files, which the build writes as JSON (marrowind-player-files)
    and CTest names in MARROWIND_PLAYER_FILES."""
    path = os.environ.get("MARROWIND_PLAYER_FILES", "")
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as error:
        print(f"FAILED: the list of the player's files (MARROWIND_PLAYER_FILES={path!r}, written when "
              f"marrowind-player-files is built) cannot be read: {error}")
        sys.exit(1)


PLAYER_FILES = _player_files()

# The product's name (its window's title, its settings file's name, the application its banks name) and the
# folder below the documents, user data and common data folders that holds its files.
PRODUCT = PLAYER_FILES["product"]
PRODUCT_FOLDER = PLAYER_FILES["productFolder"]
# What a save's temporary file adds to its target's name: the suffix up to its six random letters or digits.
SAVING_SUFFIX = PLAYER_FILES["savingSuffix"].rstrip("X")
# The ending of a bank file's name.
BANK_EXTENSION = PLAYER_FILES["bankExtension"]

# Bounds of a start's window and of a quit on a loaded machine.
WINDOW_TIMEOUT_S = 60
QUIT_TIMEOUT_S = 60

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

# Programs started through this module, ended with the X server when a test ends while they run.
_started = []


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


# --- The files the program keeps for a user ---

class UserFiles:
    """Where the program keeps its files for a user whose home folder is home, with home_environment's
    variables (HOME and PYRAVIN_HOME set to home, no XDG_ folder variable)."""

    # The user's folders of the program's list, as they lie below the home folder with those variables.
    FOLDERS = {"documents": "Documents", "userApplicationData": ".config",
               "sharedData": os.path.join(".local", "share")}

    def __init__(self, home):
        self.home = home
        self.config = self.folder_of("settings")
        self.settings = self.path_of("settings")
        # The program's own folder in the user's data: the instance lock and the note on settings not saved.
        self.program_data = self.folder_of("instanceLock")
        self.instance_lock = self.path_of("instanceLock")
        self.documents = self.folder_of("globalMidiBindings")
        self.documents_lock = self.path_of("documentsInstanceLock")
        self.bindings = self.path_of("globalMidiBindings")
        self.banks = self.path_of("banks")
        # The program's own folder in the user's shared data: the service's session and its key.
        self.shared = self.folder_of("serviceSession")
        self.session = self.path_of("serviceSession")
        self.session_key = self.path_of("serviceSessionKey")
        self.usage_database = self.path_of("usageDatabase")

    def folder_of(self, key):
        """The folder the player file of the program's list named key lies in."""
        file = PLAYER_FILES["files"][key]
        folder = os.path.join(self.home, self.FOLDERS[file["folder"]])
        return os.path.join(folder, PRODUCT_FOLDER) if file["inProductFolder"] else folder

    def path_of(self, key):
        """Where the player file of the program's list named key lies."""
        return os.path.join(self.folder_of(key), PLAYER_FILES["files"][key]["name"])


def resources_folder(data_folder):
    """The folder of the artwork and cabinets below a common data folder (PYRAVIN_COMMON_DATA_DIR)."""
    return os.path.join(data_folder, PRODUCT_FOLDER, "Resources")


def new_home(display, prefix):
    """A new empty home folder in the temporary folder and the environment of a program started there on the
    display (home_environment): returns the folder's UserFiles and the environment."""
    home = tempfile.mkdtemp(prefix=prefix)
    return UserFiles(home), home_environment(display, home)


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


def write_bank(path, name, presets):
    """Writes a bank file of the product named name, one preset (a dict with its "Name" and "Parameters") a line,
    the first its default; makes the bank's folder when it is missing."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    head = json.dumps({"Name": name, "Application": {"Name": PRODUCT}, "Attributes": {"Read Only": False}})
    lines = ",\n".join(json.dumps(preset) for preset in presets)
    with open(path, "w") as f:
        f.write(head[:-1] + ', "Default Program": 0, "Programs": [\n' + lines + "\n]}\n")


def preset_names(bank):
    """The names of the presets of a bank file in their order; none while the file is missing or half written."""
    try:
        with open(bank) as f:
            return [preset.get("Name") for preset in json.load(f).get("Programs", [])]
    except (OSError, ValueError):
        return []


def read_log(path):
    """A program's output as it wrote it into the file at path."""
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


# --- The settings file's stored state ---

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


def read_settings(path):
    """The settings file's XML tree and its VALUE elements by name; fails when there is no settings file."""
    if not os.path.isfile(path):
        fail(f"no settings file at {path}")
    tree = ElementTree.parse(path)
    values = {e.get("name"): e for e in tree.getroot().iter("VALUE")}
    return tree, values


def decode_state(element):
    """The application state a "filterState" element holds: the current program's JSON and a NUL byte."""
    data = juce_base64_decode(element.get("val"))
    if not data.endswith(b"\0"):
        fail("the state does not end with a NUL byte")
    return json.loads(data[:-1].decode("utf-8"))


def write_state(path, tree, values, state):
    """Stores state as the "filterState" of the settings read from path (read_settings) and writes them back."""
    text = json.dumps(state, indent=None).encode("utf-8") + b"\0"
    values["filterState"].set("val", juce_base64_encode(text))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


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


# --- A nearly full disk ---

@contextlib.contextmanager
def small_disk_home(prefix):
    """A home folder on a tmpfs of 4 MiB (mounting one needs root) and a folder on the ordinary disk for the
    program's output: yields both, or None when no tmpfs could be mounted. On leaving, both go."""
    home = tempfile.mkdtemp(prefix=prefix)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,mode=0700", "tmpfs", home]).returncode != 0:
        os.rmdir(home)
        yield None
        return
    log_folder = tempfile.mkdtemp(prefix=prefix + "log-")
    try:
        yield home, log_folder
    finally:
        shutil.rmtree(log_folder, ignore_errors=True)
        subprocess.run(["umount", "-l", home])
        os.rmdir(home)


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


# --- The private X server ---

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


@contextlib.contextmanager
def private_display():
    """A private X server for the test's programs: yields its display name. On leaving, the programs started
    here that still run (those of a test that failed halfway) are killed, then the server is ended."""
    server, display = start_x_server()
    try:
        yield display
    finally:
        for program in _started:
            kill_program(program)
        _started.clear()
        stop_x_server(server)


# --- The program ---

def launch(executable, environment, log_path=None, preexec_fn=None):
    """Starts the program without waiting for anything; its output (standard output and error) goes to the file
    at log_path, or nowhere."""
    if log_path is None:
        program = subprocess.Popen([executable], env=environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
    else:
        with open(log_path, "wb") as log:
            program = subprocess.Popen([executable], env=environment, stdout=log, stderr=subprocess.STDOUT,
                                       preexec_fn=preexec_fn)
    _started.append(program)
    return program


def start_program(executable, environment, log_path=None, timeout=WINDOW_TIMEOUT_S, preexec_fn=None):
    """Starts the program (launch) and waits for its visible window: returns the program and the window's id.
    Fails when the program ends first, or when no window shows within timeout seconds (the program is killed)."""
    program = launch(executable, environment, log_path, preexec_fn)
    deadline = time.monotonic() + timeout
    while True:
        if program.poll() is not None:
            fail(f"the program ended at start-up with code {program.returncode}")
        found = visible_windows(environment, "--name", PRODUCT)
        if found:
            return program, found[0]
        if time.monotonic() >= deadline:
            kill_program(program)
            fail(f"no window within {timeout} s")
        time.sleep(0.1)


def quit_program(program):
    """Ends the program with SIGTERM as a desktop session does and returns its exit code; fails when it has not
    quit within QUIT_TIMEOUT_S."""
    program.send_signal(signal.SIGTERM)
    try:
        return program.wait(timeout=QUIT_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        kill_program(program)
        fail("the program did not quit on SIGTERM")


def quit_cleanly(program, log_path=None):
    """Ends the program as quit_program does and fails unless it quit with code 0 (then with its output when
    log_path holds it)."""
    code = quit_program(program)
    if code != 0:
        fail(f"the program quit with code {code}" + (f":\n{read_log(log_path)}" if log_path else ""))


def kill_program(program):
    """Kills the program unless it has ended, and waits for its end."""
    if program.poll() is None:
        program.kill()
        program.wait()


def wait_for_box_or_end(program, environment, timeout):
    """Waits for a start that is to be refused to show its box (a window of its own) or to end: returns the ids
    of its visible windows, or None when it ended without one; fails when neither happened within timeout
    seconds."""
    def shown_or_ended():
        return visible_windows(environment, "--pid", str(program.pid)) or program.poll() is not None

    shown = wait_for(shown_or_ended, timeout, "the refused start showed no box and did not end")
    return None if shown is True else shown


def peak_resident_kb(pid):
    """The most resident memory the process has had, in kB (0 when its status cannot be read)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


# --- Windows and the screen ---

def wait_for(condition, timeout, what):
    """What condition returns once it is true, asked every 0.2 s; fails with what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    fail(f"{what} within {timeout} s")


def reference_points(window, environment):
    """The screen's point for a point of the window at its reference size (1600 x 900): the editor lies below
    the 30-pixel strip that says the input is muted, scaled as the window is."""
    x, y, width, height = window_geometry(window, environment)
    scale = (height - 30) / 900

    def at(point):
        return x + point[0] * scale, y + 30 + point[1] * scale

    return at


def xdotool(environment, *arguments):
    """Runs xdotool with the arguments on the environment's display; returns the finished process."""
    return subprocess.run(["xdotool", *arguments], env=environment, capture_output=True, text=True)


def click(environment, x, y):
    """A press and a release a little apart at a point of the screen, after the pointer came to rest there."""
    xdotool(environment, "mousemove", str(int(x)), str(int(y)))
    time.sleep(0.3)
    xdotool(environment, "mousedown", "1")
    time.sleep(0.15)
    xdotool(environment, "mouseup", "1")


def visible_windows(environment, *criteria):
    """The ids of the visible windows that xdotool search finds with criteria."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *criteria], env=environment,
                           capture_output=True, text=True)
    return found.stdout.split() if found.returncode == 0 else []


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
