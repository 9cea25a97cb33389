"""A dump whose log would take more memory than the program may have: under a
limit of its address space, and under a memory cgroup's memory.max where one
can be made, the listing stops with the line that says so and the program
keeps answering.

The log holds some 270 bytes a line in the toolkit's text document, whose
tables grow by doubling, so the log of a few million points runs into limits
a few hundred megabytes above what the points take. Copying a log of a
million lines through the clipboard takes the toolkit many seconds (and a copy
of the document), so the test reads only the lines the log's field shows."""

import os
import shutil
import tempfile
import time

import harness
from checks import Failure, check, step, wait_for
from console import VIEW_REPORT

MIB = 1 << 20
GIB = 1 << 30
STOPPED = "dump stopped: not enough memory for more lines\n"
# How long a dump may run before the test gives up on it; on this kind of
# machine the longest case stops after some 20 s.
DUMP_TIMEOUT = 120

# What each case loads and the limit of the address space it runs under. The
# program maps some 700 MB at its start, and a load of a few million points
# some 1.3 to 1.4 GB at its peak.
ADDRESS_SPACE_CASES = (
    # The log, a million lines, runs into the limit well before its end.
    ("4 million points under 2 GiB", 4_000_000, 2 * GIB),
    # The document doubles several of its tables at once near 4.2 million
    # lines, asking for some 770 MB in one append, when 640 to 710 MB are
    # left: a reserve of a fixed 512 MB is not enough there.
    ("12 million points under 3.1 GiB, where the log's tables double by more than 512 MB", 12_000_000,
     3176 * MIB),
)
CGROUP_POINTS = 12_000_000
# What the cgroup's memory.max allows above what the group uses once the
# points are loaded: the log's lines need more than twice this.
CGROUP_ROOM = 768 * MIB


def log_tail(s):
    """The last lines of the log, as many as its field shows. The field
    scrolls to the end at every append, so a drag from its top left corner to
    its bottom right one selects them, up to the end of the log."""
    field = s.console.log_field()

    def copy():
        s.console.click(field)
        s.input.drag((field.x + 2, field.y + 2), (field.right - 2, field.bottom - 2))
        s.input.key("ctrl+c")

    return s.console.copied(copy, timeout=10)


def check_running(s, when):
    check(s.program.running(), f"the program ended {when}, status {s.program.process.poll()}")


def dump_stops(s):
    """Runs "dump" and waits for it to end, failing at once if the program
    does; then checks that it stopped for want of memory, and that the
    program still answers "p" after it."""
    started = time.monotonic()
    s.console.enter("dump")
    # A listing that runs longer than half a second shows its progress; waiting
    # for it keeps the reads of the log away from the first appends.
    try:
        wait_for(lambda: s.windows.find("Dump") or not s.program.running(), "the progress of the dump", timeout=10)
    except Failure:
        pass
    while True:
        check_running(s, f"{time.monotonic() - started:.1f} s into the dump")
        if s.windows.find("Dump") is None:
            break
        check(time.monotonic() < started + DUMP_TIMEOUT, f"the dump still runs after {DUMP_TIMEOUT} s")
        time.sleep(0.2)
    tail = log_tail(s)
    check(tail.endswith("3,5\n" + STOPPED), f"the log ends with {tail[-200:]!r}")
    step(f"stopped after {time.monotonic() - started:.1f} s")
    before = tail
    s.console.enter("p")

    def answered():
        text = log_tail(s)
        check(text != before, "nothing printed yet")
        match = VIEW_REPORT.search(text)
        check(match is not None and text[:match.start()].endswith(STOPPED), f"the log ends with {text[-200:]!r}")
        return match

    match = wait_for(answered, "the output of p after the dump")
    check(match.group(1, 2, 3, 4) == ("1", "0", "0", "0"), f"the view moved: {match.group(0)!r}")
    check_running(s, "after the dump")


def unescaped(field):
    """A path of /proc/self/mountinfo, where some bytes come as three octal digits after a backslash."""
    out, i = "", 0
    while i < len(field):
        if field[i] == "\\" and i + 3 < len(field) and field[i + 1:i + 4].isdigit():
            out += chr(int(field[i + 1:i + 4], 8))
            i += 4
        else:
            out += field[i]
            i += 1
    return out


def make_memory_cgroup():
    """A new cgroup at the top of the unified hierarchy, with the memory
    controller: its folder, or None and why there is none here."""
    if os.geteuid() != 0:
        return None, "the test does not run as root"
    top = None
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            if "-" in fields and fields.index("-") + 1 < len(fields) and fields[fields.index("-") + 1] == "cgroup2":
                top = unescaped(fields[4])
                break
    if top is None:
        return None, "no cgroup2 hierarchy is mounted"
    try:
        with open(os.path.join(top, "cgroup.subtree_control")) as f:
            enabled = f.read().split()
    except OSError as error:
        return None, f"{top}/cgroup.subtree_control cannot be read: {error}"
    if "memory" not in enabled:
        return None, f"the cgroup2 hierarchy at {top} gives its groups no memory controller"
    folder = os.path.join(top, f"tallyscope-e2e-lowmemorydump-{os.getpid()}")
    try:
        os.mkdir(folder)
    except OSError as error:
        return None, f"no cgroup can be made at {folder}: {error}"
    if not os.path.exists(os.path.join(folder, "memory.max")):
        os.rmdir(folder)
        return None, f"the cgroup {folder} has no memory.max"
    return folder, None


def remove_cgroup(folder):
    """Removes the cgroup once the program it held has ended."""
    deadline = time.monotonic() + 10
    while True:
        try:
            os.rmdir(folder)
            return
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def write_cgroup(folder, name, value):
    with open(os.path.join(folder, name), "w") as f:
        f.write(str(value))


def under_memory_max(binary, path):
    folder, reason = make_memory_cgroup()
    if folder is None:
        step(f"skipped, the case under a cgroup's memory.max: {reason}")
        return
    try:
        with harness.Session(binary, "lowmemorydump-cgroup") as s:
            # What the program takes from here on is charged to the group.
            write_cgroup(folder, "cgroup.procs", s.program.process.pid)
            s.load_to_end(path)
            with open(os.path.join(folder, "memory.current")) as f:
                used = int(f.read())
            write_cgroup(folder, "memory.max", used + CGROUP_ROOM)
            step(f"memory.max {(used + CGROUP_ROOM) // MIB} MiB, {used // MIB} MiB used after the load")
            dump_stops(s)
    finally:
        remove_cgroup(folder)


def scenario(binary):
    folder = tempfile.mkdtemp(prefix="tallyscope-e2e-lowmemorydump-")
    try:
        paths = {}
        for what, count, limit in ADDRESS_SPACE_CASES:
            step(what)
            if count not in paths:
                paths[count] = os.path.join(folder, f"points-{count}.csv")
                harness.write_lines(paths[count], b"3,5\n", count)
            with harness.Session(binary, "lowmemorydump", address_space=limit) as s:
                s.load_to_end(paths[count])
                dump_stops(s)
        step(f"{CGROUP_POINTS // 1_000_000} million points under a cgroup's memory.max, {CGROUP_ROOM // MIB} MiB "
             "above what the group uses once they are loaded")
        if CGROUP_POINTS not in paths:
            paths[CGROUP_POINTS] = os.path.join(folder, f"points-{CGROUP_POINTS}.csv")
            harness.write_lines(paths[CGROUP_POINTS], b"3,5\n", CGROUP_POINTS)
        under_memory_max(binary, paths[CGROUP_POINTS])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    harness.main(scenario)
