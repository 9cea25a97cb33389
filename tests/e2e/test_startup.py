#!/usr/bin/env python3
"""Start-up: the main window maximised and titled Tallyscope, its menu bar and
its black canvas with the yellow crosshairs; the console at the top right of
the screen with its greeting, and above the main window also while the main
window is the active one. The canvas follows the window to its normal size and
back to maximised."""

import console as console_window
import harness
import scene
from checks import check, step, wait_for
from desktop import SCREEN_WIDTH, Rect
from screen import WHITE
from navigation import Navigation

NORMAL_SIZE = (400, 300)


def double_click_title(s):
    """openbox maximises a window and gives it back its normal size on a
    double click on its title bar."""
    main = s.windows.window(s.main.id).rect
    top = s.windows.frame_extents(s.main.id)[2]
    s.input.xdo("mousemove", main.x + main.width // 3, main.y - top // 2, "click", "--repeat", 2, "--delay", 80, 1)


def canvas_follows(s, what):
    """The canvas fills the main window below the menu bar, shows the empty
    scene at its size, and p reports the centre of that size."""
    s.forget_layout()
    main = s.windows.window(s.main.id).rect
    canvas = s.screen.canvas()
    check((canvas.x, canvas.width, canvas.bottom) == (main.x, main.width, main.bottom),
          f"{what}: canvas {canvas} in main window {main}")
    scene.wait_canvas(s, scene.View(canvas.width, canvas.height), [], f"the empty canvas {what}")
    state = s.console.view_state()
    want = Navigation(canvas.width, canvas.height).state()
    check(state == want, f"{what}: p reports {state}, expected {want}")


def scenario(binary):
    with harness.Session(binary, "startup") as s:
        step("the main window is maximised over the work area and titled Tallyscope")
        check(s.main.name == "Tallyscope", f"main window titled {s.main.name!r}")
        states = s.windows.net_wm_state(s.main.id)
        check({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= set(states), f"main window state {states}")
        area = s.windows.work_area()
        main = s.windows.window(s.main.id).rect
        left, right, top, bottom = s.windows.frame_extents(s.main.id)
        frame = Rect(main.x - left, main.y - top, main.width + left + right, main.height + top + bottom)
        check((frame.x, frame.y, frame.right, frame.bottom) == (area.x, area.y, area.right, area.bottom),
              f"main window frame {frame}, work area {area}")

        step("the canvas fills the window below the menu bar: black with one-pixel yellow crosshairs")
        canvas = s.screen.canvas()
        check((canvas.x, canvas.width, canvas.bottom) == (main.x, main.width, main.bottom),
              f"canvas {canvas} in main window {main}")
        check(0 < canvas.y - main.y < 60, f"menu bar {canvas.y - main.y} pixels high")
        scene.wait_canvas(s, scene.View(canvas.width, canvas.height), [], "the empty canvas")

        step("the menu bar shows three titles, File, Tools, DisplayObjects, the last the widest")
        titles = s.menus.titles()
        check(titles["File"].right < titles["Tools"].x and titles["Tools"].right < titles["DisplayObjects"].x,
              f"titles out of order: {titles}")
        check(titles["DisplayObjects"].width > 2 * max(titles["File"].width, titles["Tools"].width),
              f"title widths {titles}")

        step("the console: 441 x 303, 20 pixels in from the right edge, its frame at the top, marked above")
        console = s.windows.window(s.console.window.id)
        check(console.name == "Console", f"console titled {console.name!r}")
        check((console.rect.width, console.rect.height) == console_window.SIZE, f"console size {console.rect}")
        left, right, top, bottom = s.windows.frame_extents(console.id)
        x = SCREEN_WIDTH - console_window.SIZE[0] - console_window.RIGHT_MARGIN
        # The client 20 pixels in from the right edge, the frame's top at the top.
        check(console.rect.x == x, f"console at {console.rect}, expected x {x}")
        check(console.rect.y - top == 0, f"console at {console.rect}, frame top {top}: the frame's top is not at y 0")
        states = s.windows.net_wm_state(console.id)
        check("_NET_WM_STATE_ABOVE" in states, f"console state {states}")

        step("the log holds the greeting and the command line is empty")
        check(s.console.log() == "Type h for help\n", f"log {s.console.log()!r}")
        check(s.console.command_line() == "", "command line not empty")

        step("a click on the canvas makes the main window active; the console stays above it")
        s.input.click(*s.screen.on_canvas(300, 300))
        s.windows.wait_active(s.main)
        for how in ("clicked", "raised"):
            stacking = s.windows.root_windows("_NET_CLIENT_LIST_STACKING")
            check(stacking.index(console.id) > stacking.index(s.main.id),
                  f"after the main window was {how}, stacking bottom to top {[hex(w) for w in stacking]}")
            log_field = s.console.log_field()
            shot = s.screen.screenshot()
            check(shot.rgb(*log_field.centre) == WHITE, f"after the main window was {how}, the console is hidden")
            s.desktop.run("xdotool", "windowraise", str(s.main.id))
            s.input.activate(s.main)

        step("the click reported its world point")
        s.console.wait_log(f"Type h for help\n300,{canvas.height - 1 - 300}\n")

        step("a double click on the title bar gives the main window its normal size; the canvas follows")
        double_click_title(s)
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" not in s.windows.net_wm_state(s.main.id),
                 "the window to leave maximised")
        wait_for(lambda: (s.windows.window(s.main.id).rect.width, s.windows.window(s.main.id).rect.height)
                 == NORMAL_SIZE, "the window to take its normal size")
        canvas_follows(s, "at the normal size")

        step("another double click maximises it again; the canvas follows")
        double_click_title(s)
        wait_for(lambda: s.windows.window(s.main.id).rect.width == SCREEN_WIDTH, "the window to be maximised again")
        canvas_follows(s, "maximised again")
        check(s.screen.canvas().height == canvas.height, f"canvas {s.screen.canvas()}, at start {canvas}")


if __name__ == "__main__":
    harness.main(scenario)
