#!/usr/bin/env python3
"""Console lines typed for real into the command line and sent with Return:
the help words, keys, p, the toggles (crosshairs gone from the screen, click
reports switched off), dump with nothing loaded, lines that do nothing and
stay in the command line, and q followed by more words ending the program
with status 0."""

import harness
import scene
from checks import check, step

HELP = ("\n"
        "help/h/?\tfor list of commands\n"
        "keys\tprints a list of keystrokes\n"
        "q\tquit application\n"
        "dump\tdump data points\n"
        "p\tprint various pieces of debug information\n"
        "toggle\ttoggle/t showCrossHairs/sch\n"
        "toggle\ttoggle/t showClickPoints/scp\n"
        "\n")

KEYS = ("\n"
        "command + \t--- zoom in\n"
        "command - \t--- zoom out\n"
        "option + \t--- increase resolution\n"
        "option - \t--- decrease resolution\n"
        "arrow keys --- scroll around by 10 pixels\n"
        "arrow keys with shift  --- scroll around by 1 pixel\n"
        "arrow keys with command --- scroll around by 100 pixels\n"
        "arrow keys with command and shift --- scroll around by 500 pixels\n"
        "space bar \t--- click point under crosshair\n")

# Lines that run nothing, print nothing and stay in the command line.
IDLE_LINES = [
    "",  # Return on an empty line
    "nonsense",  # no such command
    "Help",  # a help word only in its own capitals
    "help me",  # nor followed by more words
    "toggle",  # both toggles, neither with a flag word
    "toggle SCH",  # flag words are case-sensitive
    "toggle  sch",  # two spaces: an empty second word
    " p",  # an empty first word
]


def scenario(binary):
    with harness.Session(binary, "console") as s:
        canvas = s.screen.canvas()
        view = scene.View(canvas.width, canvas.height)
        centre_y = (canvas.height - 1) - (canvas.height - 1) // 2

        for line, output in [("help", HELP), ("h", HELP), ("?", HELP), ("keys", KEYS), ("keys and more", KEYS),
                             ("p", f"scale: 1\nresolution: 0\nxOffset:0 yOffset:0\ncenter point: 959,{centre_y}\n"),
                             ("dump", "")]:
            step(f"{line!r} prints its text and clears the command line")
            left = s.console.run_command(line, output)
            if left is None:
                left = s.console.command_line()
            check(left == "", f"{line!r} left {left!r} in the command line")

        step("toggle sch hides the crosshairs; the same line again brings them back")
        s.console.run_command("toggle sch", "showCrossHairs: 0\n")
        check(s.console.command_line() == "", "toggle left text in the command line")
        scene.wait_canvas(s, scene.View(canvas.width, canvas.height, crosshairs=False), [], "a canvas without crosshairs")
        s.console.run_command("toggle sch", "showCrossHairs: 1\n")
        scene.wait_canvas(s, view, [], "the crosshairs back")
        s.console.run_command("t showCrossHairs", "showCrossHairs: 0\n")
        s.console.run_command("t sch", "showCrossHairs: 1\n")

        step("t scp switches the click reports off, toggle showClickPoints on again")
        s.console.run_command("t scp", "showClickPoints: 0\n")
        s.input.click(*s.screen.on_canvas(100, 200))
        s.windows.wait_active(s.main)
        s.console.run_command("p", f"scale: 1\nresolution: 0\nxOffset:0 yOffset:0\ncenter point: 959,{centre_y}\n")
        s.console.run_command("toggle showClickPoints", "showClickPoints: 1\n")
        before = s.console.log()
        s.input.click(*s.screen.on_canvas(100, 200))
        s.console.wait_log(before + f"100,{canvas.height - 1 - 200}\n")

        for line in IDLE_LINES:
            step(f"{line!r} does nothing and stays in the command line")
            left = s.console.run_command(line, "")
            check(left == line, f"the command line holds {left!r}, not {line!r}")
            s.console.click(s.console.line_field(), "key", "ctrl+a", "BackSpace")

        step("q followed by more words ends the program with status 0")
        s.console.enter("q at once")
        status = s.program.exit_status()
        check(status == 0, f"exit status {status}")


if __name__ == "__main__":
    harness.main(scenario)
