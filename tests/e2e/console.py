"""The console window as a user reads and types into it. Its log and its
command line are found on the screen as the two white fields down its
middle; their text is read back through the clipboard (click, select all,
copy), and lines are typed into the command line and sent with Return.

A copy never passes for the text before it has landed: a fresh marker is put
into the clipboard first. The log only grows, so the output of a line is what
the log gained after it.
"""

import re
import subprocess

from checks import TIMEOUT, check, wait_for
from desktop import Rect
from screen import WHITE, runs

# Where the program opens the console: its size, and how far its client area
# stands in from the right edge of the screen.
SIZE = (441, 303)
RIGHT_MARGIN = 20
# Only the fields' tops and bottoms are measured; this far in from the
# console's sides lies inside both.
FIELD_INSET = 20
# The window manager's frame around the console lies within this margin.
COVER_MARGIN = 30
VIEW_REPORT = re.compile(r"scale: (-?\d+)\nresolution: (-?\d+)\nxOffset:(-?\d+) yOffset:(-?\d+)\n"
                         r"center point: (\S+),(\S+)\n$")


class Console:
    def __init__(self, desktop, windows, input, screen, window):
        self.desktop, self.windows, self.input, self.screen = desktop, windows, input, screen
        self.window = window
        self._fields = None
        self._sentinel = 0

    def refind(self):
        """Looks the console up again: the toolkit gives a console that was
        closed through its frame a new X window when it is shown again."""
        self.window = self.windows.wait("Console")
        self._fields = None

    def shown(self):
        return self.windows.is_mapped(self.window.id)

    def rect(self):
        """The console's client area on the screen now."""
        return self.windows.window(self.window.id).rect

    def covering(self, canvas):
        """Where the console and its frame cover the canvas, in canvas pixels,
        with a margin; None while it is hidden."""
        if not self.shown():
            return None
        rect = self.rect()
        return Rect(rect.x - canvas.x - COVER_MARGIN, rect.y - canvas.y - COVER_MARGIN, rect.width + 2 * COVER_MARGIN,
                    rect.height + 2 * COVER_MARGIN)

    def fields(self):
        """The log and the command line inside the console: the white runs
        down the middle of the console, top and bottom."""
        if self._fields is None:
            rect = self.rect()

            def measure():
                shot = self.screen.screenshot()
                middle = rect.x + rect.width // 2
                column = [shot.rgb(middle, y) == WHITE for y in range(rect.y, rect.bottom)]
                white = [(rect.y + a, rect.y + b) for a, b in runs(column) if b - a >= 8]
                check(len(white) >= 2, f"no log and command line in the console, white runs {white}")
                width = rect.width - 2 * FIELD_INSET
                log = Rect(rect.x + FIELD_INSET, white[0][0], width, white[0][1] - white[0][0] + 1)
                line = Rect(rect.x + FIELD_INSET, white[-1][0], width, white[-1][1] - white[-1][0] + 1)
                return log, line

            self._fields = wait_for(measure, "the console's log and command line")
        return self._fields

    def log_field(self):
        return self.fields()[0]

    def line_field(self):
        return self.fields()[1]

    def click(self, field, *steps):
        """Clicks into a field, then runs further xdotool steps with the console focused."""
        self.input.click_then(self.window, field.centre, *steps)

    def enter(self, line):
        """Types a line into the console's command line and presses Return."""
        # xdotool's type takes every argument after it as text, so Return goes separately.
        self.click(self.line_field(), "key", "End", "type", line)
        self.input.key("Return")

    def _copy(self, field, typed=None):
        """Clicks into a console field, types the given text at its end if
        any, selects all, copies and reads the clipboard. A fresh marker is
        put in the clipboard first, so that a copy that has not landed yet is
        never mistaken for the text."""
        def copy():
            if typed is None:
                self.click(field, "key", "ctrl+a", "ctrl+c")
            else:
                self.click(field, "key", "End", "type", typed)
                self.input.key("ctrl+a", "ctrl+c")

        return self.copied(copy)

    def copied(self, copy, timeout=5):
        """Runs copy, which copies text of the console, and returns the text
        from the clipboard once it has landed there."""
        self._sentinel += 1
        marker = f"tallyscope-e2e-marker-{self._sentinel}"
        # xclip stays behind as the owner of the marker until the copy takes the clipboard over.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=marker.encode(), env=self.desktop.env,
                       check=True, timeout=10, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        copy()

        def fresh():
            text = self.desktop.run("xclip", "-o", "-selection", "clipboard", check_status=False)
            return None if text == marker else (text,)

        return wait_for(fresh, "the copied text in the clipboard", timeout=timeout, interval=0.02)[0]

    def log(self):
        return self._copy(self.log_field())

    def command_line(self):
        """The text left in the command line. A character is typed at its end
        first, so that an empty line still copies something; it is removed
        again afterwards."""
        text = self._copy(self.line_field(), "~")
        self.input.key("End", "BackSpace")
        check(text.endswith("~"), f"the command line copied as {text!r}")
        return text[:-1]

    def wait_log(self, expected, what=None, timeout=TIMEOUT):
        """Waits until the log ends with the expected text (a string) or
        satisfies it (a function of the log); returns the log."""
        def probe():
            text = self.log()
            if callable(expected):
                return expected(text) and (text,)
            check(text.endswith(expected), f"the log ends with {text[-300:]!r}")
            return (text,)

        return wait_for(probe, what or f"the log to end with {expected[-120:]!r}", timeout, interval=0.05)[0]

    def run_command(self, line, output):
        """Enters a line and checks that the log grows by exactly the given
        output. Every output ends in a line break, so the growth is complete
        once it ends with the output. For a line that prints nothing, the
        command line is read afterwards, through the same input queue, to know
        that the line has been handled; then its text is returned."""
        before = self.log()
        self.enter(line)
        if output == "":
            left = self.command_line()
            grown = self.log()[len(before):]
            check(grown == "", f"{line!r} printed {grown!r}")
            return left
        text = self.wait_log(lambda t: t[len(before):].endswith(output) or len(t) - len(before) > len(output),
                             f"the output of {line!r}")
        grown = text[len(before):]
        check(grown == output, f"{line!r} printed {grown!r}, expected {output!r}")
        return None

    def view_state(self):
        """Runs "p" and returns the view it reports."""
        before = self.log()
        self.enter("p")
        text = self.wait_log(lambda t: VIEW_REPORT.search(t[len(before):]), "the output of p")
        match = VIEW_REPORT.search(text[len(before):])
        check(match.start() == 0, f"unexpected text before the output of p: {text[len(before):]!r}")
        scale, resolution, x_offset, y_offset = (int(g) for g in match.groups()[:4])
        return {"scale": scale, "resolution": resolution, "xOffset": x_offset, "yOffset": y_offset,
                "center": (match.group(5), match.group(6))}
