#!/usr/bin/env python3
"""A 4K desktop at 200 %: a 3840 x 2160 screen of 192 dpi whose Xft.dpi
resource says so, as desktops set it, and no variable of the toolkit's. The
windows scale by two with the fonts: the console opens twice its size, its
whole frame on the screen at the top right, and its help lines do not wrap.
The canvas keeps its rules in its own pixels, each one shown as a sharp
square of 2 x 2 pixels of the screen: the factor map's points are exact
2 x 2 squares of the raster the canvas's own size gives."""

import console as console_window
import harness
import scene
from checks import check, step, wait_for
from desktop import Rect
from screen import DARK, clusters, luminance

SCREEN = (3840, 2160)
DPI = 192
FACTOR = 2
# The text lines of the log after "h": the greeting, the help's heading and
# its six commands; the empty lines around the help show no text.
HELP_TEXT_LINES = 8


def text_lines(shot, field):
    """The rows of text in a field of the console: clusters of rows with dark
    pixels, apart by less than a line's leading."""
    rows = [y for y in range(field.y + 2, field.bottom - 2)
            if any(luminance(shot.rgb(x, y)) < DARK for x in range(field.x, field.right))]
    return clusters(rows, 4 * FACTOR)


def check_squares(s, canvas, view, objects):
    """Every pixel the model checks is a square of FACTOR x FACTOR screen
    pixels of its colour, as far as the square lies on the canvas."""
    covered = s.console.covering(canvas)
    avoid = Rect(covered.x // FACTOR - 1, covered.y // FACTOR - 1, covered.width // FACTOR + 2,
                 covered.height // FACTOR + 2)

    def compare():
        shot = s.screen.screenshot()
        wrong = []
        for column, row in scene.regions(view, objects, avoid):
            want = scene.expected(view, objects, column, row)
            for dy in range(FACTOR):
                for dx in range(FACTOR):
                    if not canvas.contains(canvas.x + FACTOR * column + dx, canvas.y + FACTOR * row + dy):
                        continue
                    got = shot.rgb(canvas.x + FACTOR * column + dx, canvas.y + FACTOR * row + dy)
                    if got != want:
                        wrong.append(f"raster pixel {column},{row} at +{dx},+{dy} is {got}, expected {want}")
            check(len(wrong) < 8, "; ".join(wrong))
        check(not wrong, "; ".join(wrong))
        return True

    wait_for(compare, "the factor map in squares of 2 x 2", interval=0.2)


def scenario(binary):
    width, height = SCREEN
    with harness.Session(binary, "highdpi", screen=SCREEN, dpi=DPI) as s:
        step("the console opens twice its size, its whole frame on the screen at the top right")
        console = s.console.rect()
        size = tuple(FACTOR * n for n in console_window.SIZE)
        check((console.width, console.height) == size, f"console client {console}, expected {size[0]} x {size[1]}")
        left, right, top, bottom = s.windows.frame_extents(s.console.window.id)
        frame = Rect(console.x - left, console.y - top, console.width + left + right, console.height + top + bottom)
        check(top > 0 and frame.y == 0, f"console frame {frame}: its top is not at the top of the screen")
        check(frame.x >= 0 and frame.right <= width and frame.bottom <= height, f"console frame {frame} leaves the screen")
        x = width - FACTOR * (console_window.SIZE[0] + console_window.RIGHT_MARGIN)
        check(console.x == x, f"console client at x {console.x}, expected {x}")

        step("the help's lines do not wrap")
        s.console.enter("h")
        log = s.console.log_field()

        def help_shown():
            lines = text_lines(s.screen.screenshot(), log)
            check(len(lines) == HELP_TEXT_LINES, f"the log shows {len(lines)} lines of text, not {HELP_TEXT_LINES}: {lines}")
            return True

        wait_for(help_shown, "the help in the log")

        step("the factor map's pixels are sharp squares of 2 x 2 screen pixels")
        canvas = s.screen.canvas()
        # A window manager may give the main window an odd number of screen
        # pixels; the canvas then ends in half a row of its own.
        view = scene.View(-(-canvas.width // FACTOR), -(-canvas.height // FACTOR))
        s.menus.choose("DisplayObjects", "FactorMap")
        check_squares(s, canvas, view, [scene.FactorMap()])

        step("a click reports the raster's own pixel")
        column, row = 40, view.height - 1 - 30
        s.input.click(canvas.x + FACTOR * column, canvas.y + FACTOR * row)
        s.console.wait_log(f"{column},{30}\n")


if __name__ == "__main__":
    harness.main(scenario)
