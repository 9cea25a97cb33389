#!/usr/bin/env python3
"""Ways out: File > Exit and "q" end the program with status 0; closing the
main window through the window manager leaves it running while the console
is visible (it still answers, and "q" then ends it with status 0); with the
console hidden, closing the main window ends the program with status 0."""

import harness
from checks import check, step, wait_for


def close_main(s):
    """Closes the main window the way its frame's close button does: the
    window manager's close, here on its Alt+F4 binding."""
    s.focus_canvas()
    s.input.key("alt+F4")
    wait_for(lambda: not s.windows.is_mapped(s.main.id), "the main window to close")


def ended(s, what):
    status = s.program.exit_status()
    check(status == 0, f"{what}: exit status {status}")


def scenario(binary):
    step("File > Exit ends the program with status 0")
    with harness.Session(binary, "exit-menu") as s:
        s.menus.choose("File", "Exit")
        ended(s, "File > Exit")

    step('"q" ends the program with status 0')
    with harness.Session(binary, "exit-q") as s:
        s.console.enter("q")
        ended(s, "q")

    step("closing only the main window leaves the program running with its console")
    with harness.Session(binary, "exit-close-main") as s:
        close_main(s)
        check(s.program.running(), "the program ended with the main window")
        check(s.console.shown(), "the console went with the main window")
        state = s.console.view_state()
        check(state["scale"] == 1, f"p after the main window closed: {state}")
        check(s.program.running(), "the program ended with the main window")
        s.console.enter("q")
        ended(s, "q after the main window closed")

    step("with the console hidden, closing the main window ends the program with status 0")
    with harness.Session(binary, "exit-last-window") as s:
        s.menus.choose("Tools", "Console")
        wait_for(lambda: not s.console.shown(), "the console to hide")
        close_main(s)
        ended(s, "closing the last window")


if __name__ == "__main__":
    harness.main(scenario)
