"""The program finds its resources wherever it runs, without PYRAVIN_COMMON_DATA_DIR.

1. The program in the build tree (build/Source/marrowind) finds the generated cabinets in build/share; with
   the variable pointing at an empty folder, its log says that no cabinet archive was found.
2. `cmake --install` into a temporary prefix installs the program, its resource and cabinet archives, the user
   manual (in share/doc/marrowind, where the installed program looks for it) with the licence and the third-party
   notices beside it, a desktop entry that desktop-file-validate accepts and a 256 x 256 icon; the installed
   program, started under a private X server, loads the installed cabinets, and its window's class (WM_CLASS) is
   the entry's StartupWMClass, so a dock groups the running window with its launcher.
3. What the install copies from the build tree is what the targets of scripts/run-app.sh build (by ninja's
   own dependency graph), so that the run script's build installs whole; and an install from a build that
   lacks one of those files stops before it copies anything.

Usage: installed_program_test.py MARROWIND_EXECUTABLE BUILD_FOLDER
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import (PRODUCT, PRODUCT_FOLDER, fail, home_environment, private_display,  # noqa: E402
                             quit_cleanly, read_log, start_program, visible_windows)

CABINETS = PRODUCT_FOLDER + "/Resources/Cabinet"
COPYRIGHT = "Copyright (C) 2026 The " + PRODUCT + " developers"
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))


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


def run_script_targets():
    """The targets scripts/run-app.sh builds."""
    with open(os.path.join(SOURCE, "scripts", "run-app.sh"), encoding="utf-8") as script:
        builds = [line for line in script.read().splitlines() if line.startswith("cmake --build build ")]
    if len(builds) != 1 or " --target " not in builds[0]:
        fail(f"scripts/run-app.sh has no single 'cmake --build build ... --target ...' line: {builds}")
    return builds[0].split(" --target ", 1)[1].split()


def install_script_needs(build):
    """The build-tree files the install checks before it copies, and the build-tree paths it copies."""
    with open(os.path.join(build, "cmake_install.cmake"), encoding="utf-8") as script:
        text = script.read()
    needs = re.findall(r'set\(PYRAVIN_INSTALL_NEEDS "([^"]*)"\)', text)
    if len(needs) != 1:
        fail("the install script sets no PYRAVIN_INSTALL_NEEDS before its first copy")
    if text.index("PYRAVIN_INSTALL_NEEDS") > text.index("file(INSTALL"):
        fail("the install script copies a file before it checks that the build made them all")
    copied = []
    for files in re.findall(r'file\(INSTALL [^\n]*? FILES((?:\s+"[^"]*")+)', text):
        copied += [path for path in re.findall(r'"([^"]*)"', files) if path.startswith(build + os.sep)]
    return needs[0].split(";"), copied


def built_by(build, targets):
    """The build tree's files that building the targets makes: their inputs by ninja's graph (-t query), down
    through every generated file."""
    seen, frontier = set(targets), list(targets)
    while frontier:
        query = subprocess.run(["ninja", "-C", build, "-t", "query"] + frontier, capture_output=True, text=True)
        if query.returncode != 0:
            fail(f"ninja -t query failed:\n{query.stderr}")
        frontier, inputs = [], False
        for line in query.stdout.splitlines():
            if line.startswith("  "):
                inputs = line.startswith("  input:") if not line.startswith("    ") else inputs
                node = line.strip().lstrip("|").strip()
                # Generated files are named relative to the build folder; sources and libraries absolutely.
                if inputs and line.startswith("    ") and not node.startswith("/") and node not in seen:
                    seen.add(node)
                    frontier.append(node)
    return seen


def check_run_script_build_installs(build, prefix):
    """3. The run script's targets build every file the install copies from the build tree; without one of
    them the install copies nothing."""
    needs, copied = install_script_needs(build)
    for path in copied:
        if not any(need == path or need.startswith(path + os.sep) for need in needs):
            fail(f"the install copies {path}, which its check before copying does not cover: {needs}")
    targets = run_script_targets()
    built = {os.path.normpath(os.path.join(build, path)) for path in built_by(build, targets)}
    for need in needs:
        if need not in built:
            fail(f"scripts/run-app.sh builds {targets}, which do not make {need}: its build installs only a part")

    # An install from a build without the icon (the install script with the icon's path moved away).
    icon = next(need for need in needs if need.endswith(".png"))
    missing = os.path.join(prefix, "not-built", "marrowind.png")
    with open(os.path.join(build, "cmake_install.cmake"), encoding="utf-8") as script:
        text = script.read().replace(icon, missing)
    halfway = os.path.join(prefix, "halfway")
    script_path = os.path.join(prefix, "without-icon.cmake")
    with open(script_path, "w", encoding="utf-8") as script:
        script.write(text)
    refused = subprocess.run(["cmake", f"-DCMAKE_INSTALL_PREFIX={halfway}", "-P", script_path],
                             capture_output=True, text=True)
    if refused.returncode == 0 or missing not in refused.stderr or "Nothing was installed" not in refused.stderr:
        fail(f"an install without the icon did not stop with a message naming it:\n{refused.stderr}")
    if os.path.exists(halfway):
        fail(f"an install without the icon copied files: {os.listdir(halfway)}")
    os.remove(script_path)
    shutil.rmtree(os.path.dirname(missing), ignore_errors=True)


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

        check_run_script_build_installs(build, prefix)

        # 2. An installation into a temporary prefix.
        installed = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True,
                                   text=True)
        if installed.returncode != 0:
            fail(f"cmake --install failed:\n{installed.stdout}\n{installed.stderr}")
        entry = os.path.join(prefix, "share", "applications", "marrowind.desktop")
        icon = os.path.join(prefix, "share", "icons", "hicolor", "256x256", "apps", "marrowind.png")
        program = os.path.join(prefix, "bin", "marrowind")
        manual = os.path.join(prefix, "share", "doc", "marrowind", PRODUCT + " - User Manual.pdf")
        doc_folder = os.path.join(prefix, "share", "doc", "marrowind")
        for path in [program, entry, icon, manual, os.path.join(doc_folder, "LICENSE"),
                     os.path.join(doc_folder, "THIRD-PARTY-NOTICES.md"),
                     os.path.join(prefix, "share", PRODUCT_FOLDER, "Resources", "Commons.rsc")]:
            if not os.path.isfile(path):
                fail(f"{path} was not installed")
        with open(os.path.join(doc_folder, "LICENSE"), encoding="utf-8") as licence:
            if COPYRIGHT not in licence.read(2000):
                fail(f"the installed licence does not begin with the line '{COPYRIGHT}'")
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
