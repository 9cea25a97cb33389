#!/usr/bin/env python3
"""Makes the README's screenshots from a real run of the program, driven the
way the end-to-end tests drive it:

  lattice.png    the divisibility lattice (FactorMap on), zoomed in
  parabolas.png  the family of parabolas
  pointset.png   a point file loaded with Data..., the console reporting the load
  console.png    the console after "help"

Usage: screenshots.py PATH-TO-TALLYSCOPE OUTPUT-FOLDER
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

import harness
from checks import Failure, check, step, wait_for
from navigation import Navigation

# Whole-screen pictures are halved; the console is kept at its own size.
SCREEN_SCALE = "50%"
ROSE_RADIUS = 120
ROSE_PETALS = 4  # cos(4 t) draws eight petals


def rose(centre_x, centre_y):
    """Whole-numbered points of a rose around the given centre, each once,
    in the order the curve traces them."""
    points = {}
    steps = 4000
    for i in range(steps):
        t = 2 * math.pi * i / steps
        r = ROSE_RADIUS * math.cos(ROSE_PETALS * t)
        points[(round(centre_x + r * math.cos(t)), round(centre_y + r * math.sin(t)))] = None
    return list(points)


def save(shot, path, geometry=None, resize=None):
    argv = ["convert", "ppm:-"]
    if geometry is not None:
        argv += ["-crop", geometry, "+repage"]
    if resize is not None:
        # A box filter keeps single-pixel points as points, not smears.
        argv += ["-filter", "Box", "-resize", resize]
    argv += ["-strip", path]
    subprocess.run(argv, input=shot.ppm, check=True, timeout=60)
    print(f"{path}: {os.path.getsize(path) // 1024} KB")


def settled(s, what):
    """A screenshot once two in a row agree: the program has painted."""
    previous = [None]

    def probe():
        shot = s.screen.screenshot()
        same = previous[0] is not None and shot.pixels == previous[0]
        previous[0] = shot.pixels
        return same and shot

    return wait_for(probe, what, interval=0.3)


def unselect(s):
    """Reading the log selects all of it; a click below its text clears that."""
    log = s.console.log_field()
    s.console.click(log)
    s.input.click(log.x + log.width // 2, log.bottom - 5)


def zoom_at_origin(s, nav, times):
    """Zooms in from the reset view and scrolls back until the world origin
    is at the bottom-left corner again; the zoom keeps the centre, so the
    offsets it made are what the arrow keys take away, in steps of 100 and 1."""
    s.canvas_keys("Escape", *["equal"] * times)
    nav.key("Escape")
    for _ in range(times):
        nav.key("equal")
    x, y = nav.x_offset, nav.y_offset
    s.canvas_keys(*(["ctrl+Left"] * (x // 100) + ["shift+Left"] * (x % 100)
                    + ["ctrl+Down"] * (y // 100) + ["shift+Down"] * (y % 100)))
    state = s.console.view_state()
    check((state["scale"], state["xOffset"], state["yOffset"]) == (times + 1, 0, 0), f"view {state}")
    unselect(s)
    s.focus_canvas()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    # The load's path shows in the console: a short one reads better.
    points = os.path.join(tempfile.gettempdir(), "tallyscope-points")
    os.makedirs(points, exist_ok=True)

    with harness.Session(binary, "screenshots") as s:
        canvas = s.screen.canvas()
        nav = Navigation(canvas.width, canvas.height)

        step("the lattice, three pixels a point, the origin at the bottom left")
        s.menus.choose("DisplayObjects", "FactorMap")
        zoom_at_origin(s, nav, 2)
        save(settled(s, "the lattice"), os.path.join(folder, "lattice.png"), resize=SCREEN_SCALE)

        step("the parabolas, six pixels a point: the lattice's points again, in red and blue")
        s.menus.choose("DisplayObjects", "FactorMap")
        s.menus.choose("DisplayObjects", "Parabola")
        zoom_at_origin(s, nav, 5)
        save(settled(s, "the parabolas"), os.path.join(folder, "parabolas.png"), resize=SCREEN_SCALE)
        s.menus.choose("DisplayObjects", "Parabola")

        step("a rose loaded from a point file, around the centre of the initial view, zoomed in on it")
        s.canvas_keys("Escape")
        nav.key("Escape")
        centre = nav.centre()
        path = os.path.join(points, "rose.csv")
        with open(path, "w") as f:
            f.write("# an eight-petalled rose\n")
            f.writelines(f"{x},{y}\n" for x, y in rose(int(centre[0]), int(centre[1])))
        s.load_file(path)
        s.console.wait_log(path + "\nfile opened\nfile closed\n")
        # Zooming keeps the centre, so the rose grows in place.
        s.canvas_keys("equal", "equal")
        unselect(s)
        s.focus_canvas()
        save(settled(s, "the rose"), os.path.join(folder, "pointset.png"), resize=SCREEN_SCALE)

        step("the console after help")
        s.console.enter("help")
        s.console.wait_log("toggle\ttoggle/t showClickPoints/scp\n\n")
        unselect(s)
        console = s.console.rect()
        left, right, top, bottom = s.windows.frame_extents(s.console.window.id)
        x = console.x - left
        y = max(console.y - top, 0)
        geometry = f"{console.right + right - x}x{console.bottom + bottom - y}+{x}+{y}"
        save(settled(s, "the console"), os.path.join(folder, "console.png"), geometry=geometry)

        s.console.enter("q")
        check(s.program.exit_status() == 0, "the program did not end with status 0")
    shutil.rmtree(points, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        sys.exit(f"screenshots: {failure}")
