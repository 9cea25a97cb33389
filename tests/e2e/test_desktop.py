#!/usr/bin/env python3
"""The program as a desktop citizen, on two screen sizes: the console's whole
frame on the screen with its top at the top, "h" and Return typed straight
after start reaching the command line, both windows carrying the program's
icon at every size and the window class that the desktop entry names. Then
the display given by -display alone; and no display at all, or one with no X
server behind it, named by DISPLAY or by -display: one line on stderr, at
once, and status 1."""

import os
import re
import subprocess
import time

import console as console_window
import harness
from checks import Failure, check, step, wait_for
from desktop import Rect

SCREENS = ((1920, 1080), (1366, 768))
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "packaging",
                             "org.tallyscope.Tallyscope.desktop")
HELP_HEAD = "\nhelp/h/?\tfor list of commands\nkeys\t"
NO_DISPLAY = "tallyscope: no display available (DISPLAY is not set); start it from a desktop session"
# Seconds in which the program has to give up on a display that is not there.
GIVE_UP = 5


def free_displays(count):
    """X displays on which no server listens here: neither the socket nor the
    lock file of the number is there, nor its abstract socket. The numbers
    are taken from high up, far from those that X servers pick for
    themselves."""
    with open("/proc/net/unix", encoding="utf-8", errors="replace") as table:
        listening = table.read()
    free = []
    for number in range(32767, 1000, -1):
        if (not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock")
                and f"@/tmp/.X11-unix/X{number}\n" not in listening):
            free.append(f":{number}")
            if len(free) == count:
                return free
    raise Failure(f"fewer than {count} free display numbers")


def icon_sizes(s, wid):
    """The sizes in a window's _NET_WM_ICON: width, height, then that many pixels, over and over."""
    text = s.desktop.run("xprop", "-id", str(wid), "-len", "100000000", "-notype", "-f", "_NET_WM_ICON", "32c",
                         "_NET_WM_ICON")
    check("=" in text, f"window {wid:#x} has no icon: {text.strip()}")
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[1])]
    sizes = []
    i = 0
    while i + 1 < len(numbers):
        width, height = numbers[i], numbers[i + 1]
        sizes.append((width, height))
        i += 2 + width * height
    check(i == len(numbers), f"window {wid:#x}: icon data of {len(numbers)} numbers does not end with an icon")
    return sorted(sizes)


def place_of(s):
    rect = s.console.rect()
    return rect.x, rect.y


def window_class(s, wid):
    text = s.desktop.run("xprop", "-id", str(wid), "WM_CLASS")
    return re.findall(r'"([^"]*)"', text)


def startup_wm_class():
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        for line in entry:
            if line.startswith("StartupWMClass="):
                return line.strip().split("=", 1)[1]
    raise Failure(f"{DESKTOP_ENTRY} names no StartupWMClass")


def on_screen(binary, width, height):
    with harness.Session(binary, f"desktop-{width}x{height}", screen=(width, height)) as s:
        step(f"{width} x {height}: h and Return, typed straight after start, print the help")
        s.input.type_text("h")
        s.input.key("Return")
        s.console.wait_log(lambda text: text.startswith("Type h for help\n" + HELP_HEAD) and text.endswith("\n\n"),
                           "the help typed without a click")
        check(s.console.command_line() == "", "the command line kept the help word")

        step(f"{width} x {height}: the console's frame lies on the screen, its top at the top")
        console = s.console.rect()
        left, right, top, bottom = s.windows.frame_extents(s.console.window.id)
        check(top > 0, f"the console has no title bar: extents {left, right, top, bottom}")
        frame = Rect(console.x - left, console.y - top, console.width + left + right,
                     console.height + top + bottom)
        check(frame.y == 0, f"console frame {frame}: its top is not at the top of the screen")
        check(frame.x >= 0 and frame.right <= width and frame.bottom <= height, f"console frame {frame} leaves the screen")
        x = width - console_window.SIZE[0] - console_window.RIGHT_MARGIN
        check(console.x == x, f"console client at x {console.x}, expected {x}")

        step(f"{width} x {height}: hidden and shown, closed and shown, the console comes back there")
        place = (console.x, console.y)
        s.menus.choose("Tools", "Console")
        wait_for(lambda: not s.console.shown(), "the console to hide")
        s.menus.choose("Tools", "Console")
        wait_for(lambda: s.console.shown(), "the console to come back")
        s.input.activate(s.console.window)
        s.input.key("alt+F4")
        wait_for(lambda: not s.console.shown(), "the console to close")
        s.menus.choose("Tools", "Console")
        s.console.refind()
        wait_for(lambda: place_of(s) == place, f"the console back at {place}", timeout=5)

        step(f"{width} x {height}: where the console is moved to, it stays, also when shown again")
        # As a drag on the title bar ends: the window manager moves the frame.
        s.input.xdo("windowmove", s.console.window.id, console.x - 200, console.y + 150)
        wait_for(lambda: place_of(s) != place, "the console to move", timeout=5)
        dragged = place_of(s)
        s.menus.choose("Tools", "Console")
        wait_for(lambda: not s.console.shown(), "the console to hide")
        s.menus.choose("Tools", "Console")
        wait_for(lambda: s.console.shown() and place_of(s) == dragged, f"the console back at {dragged}",
                 timeout=5)

        step(f"{width} x {height}: both windows carry the icon at every size and the desktop entry's class")
        want = [(size, size) for size in ICON_SIZES]
        wm_class = startup_wm_class()
        for window in (s.main, s.console.window):
            sizes = icon_sizes(s, window.id)
            check(sizes == want, f"{window.name}: icon sizes {sizes}, expected {want}")
            names = window_class(s, window.id)
            check(len(names) == 2 and names[1] == wm_class,
                  f"{window.name}: WM_CLASS {names}, the desktop entry says {wm_class!r}")


def scenario(binary):
    for width, height in SCREENS:
        on_screen(binary, width, height)

    step("-display alone, with DISPLAY and QT_QPA_PLATFORM unset, starts the program on that display")
    with harness.Session(binary, "desktop-display-argument", display_argument=True) as s:
        check(s.main.name == "Tallyscope", f"main window titled {s.main.name!r}")
        s.console.enter("q")
        status = s.program.exit_status()
        check(status == 0, f"q: exit status {status}")

    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    silent_variable, silent_argument = free_displays(2)
    # What the program is started with, and the one line it then prints.
    cases = (
        ("without any display", [], {}, NO_DISPLAY),
        (f"DISPLAY={silent_variable}, no X server there", [], {"DISPLAY": silent_variable},
         f"tallyscope: cannot open display {silent_variable}"),
        (f"-display {silent_argument}, no X server there", ["-display", silent_argument], {},
         f"tallyscope: cannot open display {silent_argument}"),
    )
    for what, arguments, variables, line in cases:
        step(f"{what}: one line on stderr, nothing on stdout, status 1, within {GIVE_UP} s")
        started = time.monotonic()
        result = subprocess.run([binary, *arguments], env={**env, **variables}, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=30)
        elapsed = time.monotonic() - started
        check(result.returncode == 1, f"{what}: exit status {result.returncode}, stderr {result.stderr!r}")
        check(result.stdout == b"", f"{what}: stdout {result.stdout!r}")
        lines = result.stderr.decode(errors="replace").splitlines()
        check(lines == [line], f"{what}: stderr {result.stderr!r}, expected {line!r}")
        check(elapsed < GIVE_UP, f"{what}: the program took {elapsed:.1f} s to give up")


if __name__ == "__main__":
    harness.main(scenario)
