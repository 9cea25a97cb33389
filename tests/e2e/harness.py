"""Runs the real tallyscope program on an X server of its own and drives it as
a person would. A Session is made of these pieces, each from its own module:

  s.desktop   Xvfb, openbox, the scratch folder, X clients     (desktop.py)
  s.windows   windows: place, state, frame, the active one     (desktop.py)
  s.program   the program's process and its exit status        (desktop.py)
  s.input     clicks, drags, keys and typing through xdotool   (user_input.py)
  s.screen    screenshots and the canvas measured from them    (screen.py)
  s.menus     the menu bar, measured on the screen and clicked (screen.py)
  s.console   the console's log and command line               (console.py)
  s.main      the main window as it was once maximised

The session itself adds the few steps that take more than one piece: keys to
the canvas, a file loaded through the menu and its dialog, the layout
measured again after the main window changed its size.

Every wait polls with a deadline; nothing relies on a fixed pause. Whatever a
session starts is stopped when the session ends, also when a check fails;
then the screen, the program's output and the console log are kept as
evidence. main() runs a scenario and reports PASS or FAIL.
"""

import os
import re
import signal
import sys
import time

from checks import Failure, check
from console import Console
from desktop import DPI, SCREEN_HEIGHT, SCREEN_WIDTH, Desktop, Program, Windows
from screen import MenuBar, Screen, screenshot
from user_input import Input

# openbox, the first client of the X server, owns the resource ids from
# 0x200000 to 0x3FFFFF. When a dialog closes, openbox destroys the frame it
# put around it, while the toolkit may still be asking where the dialog lies
# in that frame; the server answers BadWindow on the frame, and the toolkit
# prints it. That is a race between the two, on a window that is not the
# program's, and not output of the program's own.
FRAME_RACE = re.compile(r"qt\.qpa\.xcb: QXcbConnection: XCB error: 3 \(BadWindow\), sequence: \d+, "
                        r"resource id: (\d+), major code: 40 \(TranslateCoords\), minor code: 0\n")


def without_frame_races(output):
    """The program's output without the toolkit's reports of that race."""
    return FRAME_RACE.sub(lambda m: "" if int(m.group(1)) >> 21 == 1 else m.group(0), output)


class Session:
    """One X server, one window manager and one run of the program."""

    def __init__(self, binary, name, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), display_argument=False, dpi=DPI,
                 environment=None, address_space=None):
        """screen: the X server's size. display_argument: the program is told
        its display with -display alone, DISPLAY unset. dpi: the desktop's
        resolution. environment: variables the program is started with, over
        the desktop's. address_space: the most bytes of address space the
        program may map, or None for no limit."""
        self.desktop = Desktop(name, screen, dpi)
        self.windows = Windows(self.desktop)
        self.input = Input(self.desktop, self.windows)
        self.program = Program(self.desktop, self.windows, binary, display_argument, environment, address_space)
        self.evidence = os.path.join(os.getcwd(), "e2e-evidence", name)
        self.main = self.screen = self.menus = self.console = None

    def __enter__(self):
        try:
            self.desktop.start()
            self.main, console = self.program.start()
        except BaseException:
            self.desktop.stop()
            raise
        self.screen = Screen(self.desktop, self.windows, self.main)
        self.console = Console(self.desktop, self.windows, self.input, self.screen, console)
        self.menus = MenuBar(self.screen, self.windows, self.input, self.console)
        return self

    def __exit__(self, kind, value, traceback):
        output = ""
        try:
            if kind is not None:
                self.keep_evidence()
            else:
                output = without_frame_races(self.program.output())
        finally:
            self.desktop.stop()
        # The toolkit reports painting on no device, failed file opens, X
        # errors and the like on the standard error; a clean run prints nothing.
        check(output == "", "the program printed:\n" + output)
        return False

    def keep_evidence(self):
        """On failure: the screen, the program's output and, when it can be read, the log."""
        try:
            os.makedirs(self.evidence, exist_ok=True)
            print("program output:\n" + self.program.output(), file=sys.stderr)
            if self.desktop.serving():
                shot = os.path.join(self.evidence, "screen.png")
                screenshot(self.desktop).save_png(shot)
                print(f"screen saved to {shot}", file=sys.stderr)
                if self.program.running():
                    print("console log:\n" + self.console.log(), file=sys.stderr)
        except BaseException as problem:  # the original failure matters more
            print(f"(could not keep all evidence: {problem})", file=sys.stderr)

    def forget_layout(self):
        """The main window moved or changed its size: measure the canvas and
        the menu bar again."""
        self.screen.forget_canvas()
        self.menus.forget()

    def focus_canvas(self):
        """Makes the main window active; the canvas is its only widget that takes focus."""
        self.input.activate(self.main)

    def canvas_keys(self, *names):
        self.focus_canvas()
        self.input.key(*names)

    def load_file(self, path):
        """Loads a point file as a user does: DisplayObjects, Data..., the
        path typed into the file dialog and Return."""
        self.menus.choose("DisplayObjects", "Data...")
        dialog = self.windows.wait("Open CSV File")
        self.windows.wait_active(dialog)
        self.input.type_text(path)
        self.input.key("Return")
        self.windows.wait_gone("Open CSV File")

    def load_to_end(self, path, report="", timeout=180):
        """Loads a point file and waits until the log has told the whole
        load, with the given report between "file opened" and "file closed";
        returns the log."""
        before = self.console.log()
        self.load_file(path)
        return self.console.wait_log(before + path + "\nfile opened\n" + report + "file closed\n", timeout=timeout)


def write_lines(path, line, count):
    """Writes a file of one line (bytes, with its line break) count times,
    a million lines a write."""
    with open(path, "wb") as f:
        block = line * 1_000_000
        for _ in range(count // 1_000_000):
            f.write(block)
        f.write(line * (count % 1_000_000))


def main(scenario):
    """Runs a scenario function with the program path from the command line;
    exit status 0 when every check held."""
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PATH-TO-TALLYSCOPE", file=sys.stderr)
        sys.exit(2)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    started = time.monotonic()
    try:
        scenario(sys.argv[1])
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"PASS ({time.monotonic() - started:.1f} s)")
