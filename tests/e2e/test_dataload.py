#!/usr/bin/env python3
"""DisplayObjects > Data... with real CSV files whose paths are typed into the
file dialog: the console reports the path, "file opened" and "file closed",
the points appear in white where the view puts them, every load adds one more
point set (dump lists them in load order), a cancelled dialog prints only
an empty line, and a long load shows its progress and can be cancelled."""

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

# Lines enough for a load of a second or more, which shows its progress.
LONG_FILE_LINES = 100_000_000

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

        step("a long load shows its progress; Escape cancels it, which adds nothing")
        long_file = s.desktop.path("long.csv")
        with open(long_file, "wb") as f:
            for _ in range(10):
                f.write(b"1,1\n" * (LONG_FILE_LINES // 10))
        before = s.console.log()
        s.menus.choose("DisplayObjects", "Data...")
        dialog = s.windows.wait("Open CSV File")
        s.windows.wait_active(dialog)
        s.input.type_text(long_file)
        s.input.key("Return")
        progress = s.windows.wait("Reading CSV File")
        s.windows.wait_active(progress)
        s.input.key("Escape")
        s.windows.wait_gone("Reading CSV File")
        s.console.wait_log(before + long_file + "\nfile opened\nfile closed\n")
        s.console.run_command("dump", FIRST_DUMP + SECOND_DUMP)
        scene.wait_canvas(s, view, [ring, scene.FactorMap(), scene.Points(DIAGONAL)], "the canvas as before")


if __name__ == "__main__":
    harness.main(scenario)
