#!/usr/bin/env python3
"""DisplayObjects > Data... with real CSV files whose paths are typed into the
file dialog: the console reports the path, "file opened" and "file closed",
the points appear in white where the view puts them, every load adds one more
point set (dump lists them in load order), and a cancelled dialog prints
only an empty line. The program, which keeps nothing between runs, leaves
its user's home and configuration folders as empty as it found them. The
progress of a long load has a test of its own."""

import os
import shutil
import tempfile

import harness
import scene
from checks import check, step

# A ring of points around (120, 120), in no order of x, behind a comment, a
# line without a comma and a fraction; a field beyond the second is ignored,
# and a point far right of the view, before the last points, is not drawn
# while all the others are.
RING = [(x, y) for x in range(140, 99, -10) for y in (100, 140)] + [(100, 120), (140, 120)]
FIRST_FILE = "\n".join(["# a ring of points", "1/2,1/4", "not a point"] + [f"{x},{y},extra" for x, y in RING[:4]]
                       + ["1234567,2"] + [f"{x},{y},extra" for x, y in RING[4:]]) + "\n"
FIRST_DUMP = ("0.5,0.25\n" + "".join(f"{x},{y}\n" for x, y in RING[:4]) + "1.23457e+06,2\n"
              + "".join(f"{x},{y}\n" for x, y in RING[4:]))

# A line just off the lattice's diagonal, with Windows line ends and no line
# end after the last line.
DIAGONAL = [(x, x + 1) for x in range(20, 300, 6)]
SECOND_FILE = "\r\n".join(f"{x},{y}" for x, y in DIAGONAL)
SECOND_DUMP = "".join(f"{x},{y}\n" for x, y in DIAGONAL)


def scenario(binary):
    # Folders of the program's own, apart from the window manager's.
    home = tempfile.mkdtemp(prefix="tallyscope-e2e-home-")
    config = tempfile.mkdtemp(prefix="tallyscope-e2e-config-")
    try:
        loads(binary, home, config)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(config, ignore_errors=True)


def loads(binary, home, config):
    with harness.Session(binary, "dataload", environment={"HOME": home, "XDG_CONFIG_HOME": config}) as s:
        canvas = s.screen.canvas()
        view = scene.View(canvas.width, canvas.height)
        first = s.desktop.path("ring.csv")
        second = s.desktop.path("diagonal.csv")
        with open(first, "w") as f:
            f.write(FIRST_FILE)
        with open(second, "w", newline="") as f:
            f.write(SECOND_FILE)

        step("loading a file prints its path, file opened and file closed")
        s.load_file(first)
        log = s.console.wait_log(first + "\nfile opened\nfile closed\n")
        check(log == "Type h for help\n" + first + "\nfile opened\nfile closed\n", f"log {log!r}")

        step("its points are drawn in white")
        ring = scene.Points(RING)
        scene.wait_canvas(s, view, [ring], "the ring on the canvas")

        step("dump lists the points in file order, six significant digits")
        s.console.run_command("dump", FIRST_DUMP)

        step("a second load, over the factor map, adds a second point set")
        s.menus.choose("DisplayObjects", "FactorMap")
        s.load_file(second)
        s.console.wait_log(second + "\nfile opened\nfile closed\n")
        scene.wait_canvas(s, view, [ring, scene.FactorMap(), scene.Points(DIAGONAL)], "both point sets and the lattice")
        s.console.run_command("dump", FIRST_DUMP + SECOND_DUMP)

        step("a cancelled dialog prints an empty line and changes nothing")
        before = s.console.log()
        s.menus.choose("DisplayObjects", "Data...")
        dialog = s.windows.wait("Open CSV File")
        s.windows.wait_active(dialog)
        s.input.key("Escape")
        s.windows.wait_gone("Open CSV File")
        s.console.wait_log(before + "\n")
        s.console.run_command("dump", FIRST_DUMP + SECOND_DUMP)
        scene.wait_canvas(s, view, [ring, scene.FactorMap(), scene.Points(DIAGONAL)], "the canvas as before")

        step("after q, the program has left nothing in its home and configuration folders")
        s.console.enter("q")
        status = s.program.exit_status()
        check(status == 0, f"q: exit status {status}")
        for folder in (home, config):
            left = [os.path.relpath(os.path.join(top, name), folder)
                    for top, folders, files in os.walk(folder) for name in folders + files]
            check(not left, f"the program left {left} in {folder}")


if __name__ == "__main__":
    harness.main(scenario)
