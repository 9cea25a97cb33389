#!/usr/bin/env python3
"""DisplayObjects > Data... with real CSV files whose paths are typed into the
file dialog: the console reports the path, "file opened" and "file closed",
the points appear in white where the view puts them, every load adds one more
point set (dump lists them in load order), and a cancelled dialog prints only
an empty line."""

import harness
import scene
from checks import check, step

# A ring of points around (120, 120), sorted by x so that all of it is drawn,
# behind a comment, a line without a comma and a fraction; a field beyond the
# second is ignored, and a point far right of the view ends the drawing.
RING = [(x, y) for x in range(100, 141, 10) for y in (100, 140)] + [(100, 120), (140, 120)]
RING.sort()
FIRST_FILE = "\n".join(["# a ring of points", "1/2,1/4", "not a point"] + [f"{x},{y},extra" for x, y in RING]
                       + ["1234567,2"]) + "\n"
FIRST_DUMP = "0.5,0.25\n" + "".join(f"{x},{y}\n" for x, y in RING) + "1.23457e+06,2\n"

# A line just off the lattice's diagonal, with Windows line ends and no line
# end after the last line.
DIAGONAL = [(x, x + 1) for x in range(20, 300, 6)]
SECOND_FILE = "\r\n".join(f"{x},{y}" for x, y in DIAGONAL)
SECOND_DUMP = "".join(f"{x},{y}\n" for x, y in DIAGONAL)


def scenario(binary):
    with harness.Session(binary, "dataload") as s:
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


if __name__ == "__main__":
    harness.main(scenario)
