"""The program finds its resources wherever it runs, without PYRAVIN_COMMON_DATA_DIR.

1. The program in the build tree (build/Source/marrowind) finds the generated cabinets in build/share; with
   the variable pointing at an empty folder, its log says that no cabinet archive was found.
2. `cmake --install` into a temporary prefix installs the program, its resource and cabinet archives, the user
   manual (in share/doc/marrowind, where the installed program looks for it) with the licence and the third-party
   notices beside it, a desktop entry that desktop-file-validate accepts and a 256 x 256 icon; the installed
   program, started under a private X server, loads the installed cabinets, and its window's class (WM_CLASS) is
   the entry's StartupWMClass, so a dock groups the running window with its launcher.

Usage: installed_program_test.py MARROWIND_EXECUTABLE BUILD_FOLDER
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (PRODUCT_FOLDER, fail, home_environment, private_display, quit_cleanly,  # noqa: E402
                             read_log, start_program, visible_windows)

CABINETS = PRODUCT_FOLDER + "/Resources/Cabinet"


def windows_of_class(window_class, environment):
    """The ids of the visible windows whose WM_CLASS class is exactly window_class."""
    pattern = "^" + "".join("\\" + c if c in ".[]{}()\\*+?^$|" else c for c in window_class) + "$"
    return visible_windows(environment, "--class", pattern)


def run_and_log(executable, environment, log_path, window_class=None):
    """Starts the program, waits for its window, ends it with SIGTERM and returns what it printed. With
    window_class, fails unless the window's class is that."""
    program, window = start_program(executable, environment, log_path)
    if window_class is not None and window not in windows_of_class(window_class, environment):
        fail(f"the window's class is not the desktop entry's StartupWMClass '{window_class}'")
    quit_cleanly(program, log_path)
    return read_log(log_path)


def expect_cabinets_from(log, folder):
    found = [line for line in log.splitlines() if line.startswith("[INFO ] Cabinets: ")]
    expected_end = " archives in " + folder
    if len(found) != 1 or not found[0].endswith(expected_end) or found[0].startswith("[INFO ] Cabinets: 0 "):
        fail(f"expected one line 'Cabinets: N archives in {folder}', the program printed:\n{log}")


def png_size(path):
    with open(path, "rb") as image:
        head = image.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def main():
    executable, build = sys.argv[1], os.path.abspath(sys.argv[2])
    with (private_display() as display,
          tempfile.TemporaryDirectory(prefix="pyravin-install-", ignore_cleanup_errors=True) as prefix):
        home = tempfile.mkdtemp(prefix="pyravin-program-")
        environment = home_environment(display, home, ["PYRAVIN_COMMON_DATA_DIR", "PYRAVIN_LOG_LEVEL"])

        # 1. The build tree's program and the build tree's cabinets.
        log = run_and_log(executable, environment, os.path.join(home, "build-tree.log"))
        expect_cabinets_from(log, os.path.join(build, "share", CABINETS))

        # A data folder whose resources hold no cabinet (without the data folder itself, the program says that
        # instead: program_notices_test.py).
        empty = tempfile.mkdtemp(prefix="pyravin-empty-")
        os.makedirs(os.path.join(empty, os.path.dirname(CABINETS)))
        log = run_and_log(executable, dict(environment, PYRAVIN_COMMON_DATA_DIR=empty),
                          os.path.join(home, "no-cabinets.log"))
        if f"[WARN ] No cabinet archive found in {empty}/{CABINETS}" not in log:
            fail(f"without cabinets the log does not say so:\n{log}")
        shutil.rmtree(empty)

        # 2. An installation into a temporary prefix.
        installed = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True,
                                   text=True)
        if installed.returncode != 0:
            fail(f"cmake --install failed:\n{installed.stdout}\n{installed.stderr}")
        entry = os.path.join(prefix, "share", "applications", "marrowind.desktop")
        icon = os.path.join(prefix, "share", "icons", "hicolor", "256x256", "apps", "marrowind.png")
        program = os.path.join(prefix, "bin", "marrowind")
        manual = os.path.join(prefix, "share", "doc", "marrowind", "QVN Veloria - Marrowind - User Manual.pdf")
        doc_folder = os.path.join(prefix, "share", "doc", "marrowind")
        for path in [program, entry, icon, manual, os.path.join(doc_folder, "LICENSE"),
                     os.path.join(doc_folder, "THIRD-PARTY-NOTICES.md"),
                     os.path.join(prefix, "share", "QVN/Veloria/Marrowind/Resources", "Commons.rsc")]:
            if not os.path.isfile(path):
                fail(f"{path} was not installed")
        with open(manual, "rb") as pdf:
            if not pdf.read(8).startswith(b"%PDF-"):
                fail(f"{manual} is not a PDF file")
        cabinets = os.path.join(prefix, "share", CABINETS)
        if not any(name.endswith(".kvc") for name in os.listdir(cabinets)):
            fail(f"no cabinet archive was installed into {cabinets}")
        if png_size(icon) != (256, 256):
            fail(f"the icon is {png_size(icon)}, not 256 x 256")
        validator = shutil.which("desktop-file-validate")
        if validator is None:
            fail("desktop-file-validate is missing (Debian package desktop-file-utils)")
        checked = subprocess.run([validator, entry], capture_output=True, text=True)
        if checked.returncode != 0 or checked.stdout.strip():
            fail(f"desktop-file-validate refuses the entry:\n{checked.stdout}{checked.stderr}")
        with open(entry, encoding="utf-8") as text:
            lines = text.read().splitlines()
        if "Exec=marrowind" not in lines:
            fail("the desktop entry does not start marrowind")
        window_class = [line.split("=", 1)[1] for line in lines if line.startswith("StartupWMClass=")]
        if len(window_class) != 1:
            fail("the desktop entry names no StartupWMClass")

        log = run_and_log(program, environment, os.path.join(home, "installed.log"), window_class[0])
        expect_cabinets_from(log, cabinets)


if __name__ == "__main__":
    main()
