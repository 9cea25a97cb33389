"""Loads of files too large for the memory the program may have, under a
limit of its address space: the program keeps running with everything it
showed, and a load that cannot have the memory for its points adds nothing
and says so between "file opened" and "file closed"; one whose index cannot
be had is drawn without it, and says so once."""

import os
import shutil
import tempfile

import harness
from checks import check, step

GIB = 1 << 30
NO_MEMORY = "not enough memory for the points of this file\n"
NO_INDEX = "not enough memory to index the points of this file; they are drawn one by one\n"

# What each file holds, how many times, the limit of the address space and
# what the load logs after "file opened". The program itself maps some
# 740 MB before it loads anything; 100 million points take 800 MB.
CASES = (
    ("100 million points under 1.25 GiB", b"3,5\n", 100_000_000, int(1.25 * GIB), NO_MEMORY),
    ("300 MB of comment lines with commas under 1.5 GiB: room asked for 100 million points, none read",
     b"#,\n", 100_000_000, int(1.5 * GIB), ""),
    ("200 million points under 2.75 GiB: loaded, drawn without their index", b"3,5\n", 200_000_000,
     int(2.75 * GIB), NO_INDEX),
    ("200 million points under 3.5 GiB", b"3,5\n", 200_000_000, int(3.5 * GIB), ""),
)


def scenario(binary):
    folder = tempfile.mkdtemp(prefix="tallyscope-e2e-lowmemory-")
    try:
        for what, line, count, limit, report in CASES:
            step(what)
            path = os.path.join(folder, "points.csv")
            harness.write_lines(path, line, count)
            with harness.Session(binary, "lowmemory", address_space=limit) as s:
                s.load_to_end(path, report)
                # Still answering, at the view it had.
                view = s.console.view_state()
                check((view["scale"], view["resolution"], view["xOffset"], view["yOffset"]) == (1, 0, 0, 0),
                      f"the view moved: {view}")
                check(s.program.running(), "the program ended")
            os.remove(path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    harness.main(scenario)
