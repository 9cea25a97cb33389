#!/usr/bin/env python3
"""The progress dialog of a long load, as a user meets it on three screens,
one of them a 4K desktop at 200 %: load after load it opens centred over the main window with its whole
frame on the screen; Escape cancels the load, which adds nothing, and the log
says "load cancelled" between "file opened" and "file closed". Keys typed
while the dialog is up (Return, Space, letters: a command meant for the
console) leave the load running, and a load left to finish logs what every
load logs."""

import os
import shutil
import tempfile

import harness
import scene
from checks import TIMEOUT, check, step, wait_for

# Width, height and resolution: two screens at the usual 96 dpi, and a 4K
# desktop at 200 %, where the windows scale by two.
SCREENS = ((1920, 1080, 96), (1366, 768, 96), (3840, 2160, 192))
LOADS = 10
# Lines enough for a load of a second or more, which shows its progress.
LONG_FILE_LINES = 100_000_000
POINT = (3, 5)
# The window manager puts a frame's centre within this many pixels of where
# the program asked.
CENTRE_SLACK = 1


def check_centred(s, dialog, width, height):
    """The dialog's frame, title bar and all, lies on the screen, centred over
    the main window's frame."""
    main, _ = s.windows.frame(s.main.id)

    def placed():
        check(s.windows.is_mapped(dialog.id), "the dialog closed before it was placed")
        frame, title = s.windows.frame(dialog.id)
        check(title > 0, f"the dialog has no title bar yet: frame {frame}")
        check(frame.x >= 0 and frame.y >= 0 and frame.right <= width and frame.bottom <= height,
              f"dialog frame {frame} leaves the {width} x {height} screen")
        off = (frame.x + frame.width / 2 - (main.x + main.width / 2), frame.y + frame.height / 2 - (main.y + main.height / 2))
        check(max(abs(off[0]), abs(off[1])) <= CENTRE_SLACK,
              f"dialog frame {frame} is {off} off the centre of the main window's frame {main}")
        return True

    wait_for(placed, "the progress dialog to stand centred over the main window", timeout=5)


def open_long(s, path):
    """Starts a load of the long file; returns its progress dialog once it is the active window."""
    s.load_file(path)
    progress = s.windows.wait("Reading CSV File")
    s.windows.wait_active(progress)
    return progress


def wait_closed(s, timeout=TIMEOUT):
    """Waits for the progress dialog to go and the main window, which the
    toolkit activates when its modal dialog closes, to be active again: a
    click into the console before that may lose the focus to it."""
    s.windows.wait_gone("Reading CSV File", timeout)
    s.windows.wait_active(s.main)


def on_screen(binary, path, width, height, dpi, keys):
    with harness.Session(binary, f"loadprogress-{width}x{height}", screen=(width, height), dpi=dpi) as s:
        step(f"{width} x {height}: {LOADS} loads, each dialog centred on the screen and cancelled with Escape")
        for _ in range(LOADS):
            before = s.console.log()
            progress = open_long(s, path)
            check_centred(s, progress, width, height)
            s.input.key("Escape")
            wait_closed(s)
            s.console.wait_log(before + path + "\nfile opened\nload cancelled\nfile closed\n")
        s.console.run_command("dump", "")

        if not keys:
            return
        step(f"{width} x {height}: a command typed while the dialog is up leaves the load running")
        before = s.console.log()
        progress = open_long(s, path)
        s.input.type_text("p")
        s.input.key("Return", "space", "x", "KP_Enter")
        check(s.windows.is_mapped(progress.id), "the load ended while the keys were typed: make its file longer")
        wait_closed(s, timeout=120)
        log = s.console.wait_log(before + path + "\nfile opened\nfile closed\n")
        check(log == before + path + "\nfile opened\nfile closed\n", f"log {log!r}")
        check(s.console.command_line() == "", "the keys typed into the dialog reached the console")
        canvas = s.screen.canvas()
        scene.wait_canvas(s, scene.View(canvas.width, canvas.height), [scene.Points([POINT])], "the loaded point")


def scenario(binary):
    folder = tempfile.mkdtemp(prefix="tallyscope-e2e-long-")
    try:
        path = os.path.join(folder, "long.csv")
        harness.write_lines(path, b"%d,%d\n" % POINT, LONG_FILE_LINES)
        for index, (width, height, dpi) in enumerate(SCREENS):
            on_screen(binary, path, width, height, dpi, keys=index == 0)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    harness.main(scenario)
