#!/usr/bin/env python3
"""Makes the README's screenshots from a real run of the program, driven the
way the end-to-end tests drive it:

  lattice.png    the divisibility lattice (FactorMap on), zoomed in
  parabolas.png  the family of parabolas
  pointset.png   examples/rose.csv loaded with Data..., the console reporting the load
  console.png    the console after "help"

Usage: screenshots.py PATH-TO-TALLYSCOPE OUTPUT-FOLDER
"""

import os
import subprocess
import sys

import harness
from checks import Failure, check, step, wait_for
from navigation import Navigation

# Whole-screen pictures are halved; the console is kept at its own size.
SCREEN_SCALE = "50%"
# The sample point file of the rose, and the world point it is drawn around.
ROSE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "rose.csv"))
ROSE_CENTRE = (960, 540)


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


def scroll_to(s, nav, x_offset, y_offset):
    """Scrolls the canvas with the arrow keys, in steps of 100 and 1, until
    its offsets are the given ones."""
    keys = []
    for wanted, current, more, less in ((x_offset, nav.x_offset, "Right", "Left"),
                                        (y_offset, nav.y_offset, "Up", "Down")):
        distance = abs(wanted - current)
        key = more if wanted > current else less
        keys += [f"ctrl+{key}"] * (distance // 100) + [f"shift+{key}"] * (distance % 100)
    s.canvas_keys(*keys)
    for key in keys:
        nav.key(key)


def zoom_at_origin(s, nav, times):
    """Zooms in from the reset view and scrolls back until the world origin
    is at the bottom-left corner again; the zoom keeps the centre, so the
    offsets it made are what the arrow keys take away."""
    s.canvas_keys("Escape", *["equal"] * times)
    nav.key("Escape")
    for _ in range(times):
        nav.key("equal")
    scroll_to(s, nav, 0, 0)
    state = s.console.view_state()
    check((state["scale"], state["xOffset"], state["yOffset"]) == (times + 1, 0, 0), f"view {state}")
    unselect(s)
    s.focus_canvas()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)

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

        step("the sample rose loaded from its point file, scrolled to the centre of the canvas, zoomed in on it")
        s.canvas_keys("Escape")
        nav.key("Escape")
        # At scale 1 the centre pixel shows the world point of the offsets
        # plus its column and its rows above the bottom.
        column, row = (canvas.width - 1) // 2, (canvas.height - 1) // 2
        scroll_to(s, nav, ROSE_CENTRE[0] - column, ROSE_CENTRE[1] - (canvas.height - 1 - row))
        check(nav.centre() == tuple(str(v) for v in ROSE_CENTRE), f"centre {nav.centre()}")
        s.load_file(ROSE)
        s.console.wait_log(ROSE + "\nfile opened\nfile closed\n")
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


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        sys.exit(f"screenshots: {failure}")
