#!/usr/bin/env python3
"""The program's modal dialogs beside the always-on-top console, on two
screens: the file dialog, the About box, the progress of a load and of
"dump" each stand with their whole frame on the screen and no pixel of it
under the console, also after a click on the console; once each has closed,
the console stands on top again. Then the main window's answers to the window
manager's ping through a whole load, from the Return in the file dialog on:
each within a few frames, the first half second included, before the
progress dialog shows."""

import os
import shutil
import statistics
import subprocess
import tempfile

import harness
from checks import TIMEOUT, check, step, wait_for

SCREENS = ((1920, 1080), (1366, 768))
# Lines enough for a load of a second or more, which shows its progress, and
# for a dump that shows its own.
LONG_FILE_LINES = 100_000_000
# The answer to a ping may take this long on a shared machine; an interface
# thread held up by work answers hundreds of milliseconds late.
PING_LIMIT_MS = 100
WMPING = os.path.abspath("wmping")


def overlap(a, b):
    return a.x < b.right and b.x < a.right and a.y < b.bottom and b.y < a.bottom


def check_clear(s, title, width, height):
    """Waits for the dialog; its frame lies on the screen, and no window
    stacked above it covers any of it. Returns the dialog."""
    dialog = s.windows.wait(title)

    def clear():
        check(s.windows.is_mapped(dialog.id), f"{title} closed before it was measured")
        frame, top = s.windows.frame(dialog.id)
        check(top > 0, f"{title} has no title bar yet: frame {frame}")
        check(frame.x >= 0 and frame.y >= 0 and frame.right <= width and frame.bottom <= height,
              f"{title}: frame {frame} leaves the {width} x {height} screen")
        stack = s.windows.stacking()
        check(dialog.id in stack, f"{title} is not in the window manager's stack {stack}")
        for wid in stack[stack.index(dialog.id) + 1:]:
            if s.windows.is_mapped(wid):
                above, _ = s.windows.frame(wid)
                check(not overlap(frame, above), f"{title}: frame {frame} lies under window {wid:#x} at {above}")
        return True

    wait_for(clear, f"{title} to stand clear of every window", timeout=5)
    return dialog


def check_clear_after_click(s, title, width, height):
    """A click on the console, which the dialog's modality blocks, must not
    bring the console over the dialog either."""
    dialog = check_clear(s, title, width, height)
    console = s.console.rect()
    s.input.click(console.x + console.width // 2, console.y + 5)
    check_clear(s, title, width, height)
    return dialog


def close(s, title):
    s.windows.wait_active(s.windows.wait(title))
    s.input.key("Escape")
    s.windows.wait_gone(title)
    wait_for(lambda: "_NET_WM_STATE_ABOVE" in s.windows.net_wm_state(s.console.window.id),
             f"the console to stand on top again after {title}")


def dialogs_clear(binary, path, width, height):
    with harness.Session(binary, f"dialogs-{width}x{height}", screen=(width, height)) as s:
        step(f"{width} x {height}: the file dialog and the About box stand clear of the console")
        s.menus.choose("DisplayObjects", "Data...")
        check_clear_after_click(s, "Open CSV File", width, height)
        close(s, "Open CSV File")
        s.menus.choose("File", "About...")
        check_clear_after_click(s, "About Tallyscope", width, height)
        close(s, "About Tallyscope")

        step(f"{width} x {height}: the progress of a load stands clear of the console")
        s.load_file(path)
        check_clear_after_click(s, "Reading CSV File", width, height)
        close(s, "Reading CSV File")

        step(f"{width} x {height}: the progress of a dump stands clear of the console")
        s.load_to_end(path)
        s.console.enter("dump")
        check_clear_after_click(s, "Dump", width, height)
        close(s, "Dump")


def answers_through_a_load(binary, path):
    with harness.Session(binary, "dialogs-ping") as s:
        step("the main window answers every ping within "
             f"{PING_LIMIT_MS} ms through a load, from the Return in the file dialog on")
        before = s.console.log()
        s.menus.choose("DisplayObjects", "Data...")
        dialog = s.windows.wait("Open CSV File")
        s.windows.wait_active(dialog)
        s.input.type_text(path)
        pinger = subprocess.Popen([WMPING, str(s.main.id)], env=s.desktop.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            s.input.key("Return")
            s.console.wait_log(before + path + "\nfile opened\nfile closed\n", timeout=120)
        finally:
            output, errors = pinger.communicate(timeout=TIMEOUT)
        check(pinger.returncode == 0, f"wmping failed: {errors.decode(errors='replace').strip()}")
        pings = [line.split() for line in output.decode().splitlines()]
        waits = [float(p[1]) for p in pings]
        # The last ping may still be on its way when the pinger is stopped.
        late = [p for p in pings if float(p[1]) > PING_LIMIT_MS]
        step(f"{len(waits)} pings over {float(pings[-1][0]) / 1000:.1f} s: median {statistics.median(waits):.1f} ms, "
             f"longest {max(waits):.1f} ms")
        check(len(waits) > 20, f"only {len(waits)} pings were answered during the load")
        check(not late, f"pings answered late (sent at ms, waited ms): {late[:10]}")


def scenario(binary):
    check(os.access(WMPING, os.X_OK), f"{WMPING} is not built")
    folder = tempfile.mkdtemp(prefix="tallyscope-e2e-dialogs-")
    try:
        path = os.path.join(folder, "long.csv")
        harness.write_lines(path, b"3,5\n", LONG_FILE_LINES)
        for width, height in SCREENS:
            dialogs_clear(binary, path, width, height)
        answers_through_a_load(binary, path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    harness.main(scenario)
