#!/usr/bin/env python3
"""Keys and the mouse on the canvas, with the lattice on: zoom, resolution,
scrolling with each modifier, reset, the centre report, a key the canvas does
not handle, and drags with two buttons. Each change is checked through "p" in
the console and through the pixels of the screen: the crosshairs stay yellow
in the middle and the lattice points are where the new view puts them."""

import harness
import scene
from checks import check, step
from navigation import Navigation

# Each row: what it shows, the keys pressed on the canvas, and whether the
# screen is compared too.
KEY_ROWS = [
    ("zoom in", ["equal"], True),
    ("zoom in with control, as without", ["ctrl+equal"], True),
    ("zoom out", ["minus"], False),
    ("zoom out with control", ["ctrl+minus"], True),
    ("zoom out at scale 1 changes nothing", ["minus"], False),
    ("resolution up: grid step 0.1", ["alt+equal"], True),
    ("resolution down, not below 0", ["alt+minus", "alt+minus"], False),
    ("scroll right by 10 and up by 1", ["Right", "shift+Up"], True),
    ("scroll left by 100 and down by 500", ["ctrl+Left", "ctrl+shift+Down"], True),
    ("a letter changes nothing", ["a"], False),
    ("zoom in twice on the scrolled view", ["equal", "equal"], True),
    ("reset", ["Escape"], True),
]


def expect_state(s, nav, what):
    got = s.console.view_state()
    want = nav.state()
    check(got == want, f"after {what}: p reports {got}, expected {want}")


def scenario(binary):
    with harness.Session(binary, "navigation") as s:
        canvas = s.screen.canvas()
        nav = Navigation(canvas.width, canvas.height)
        lattice = [scene.FactorMap()]
        s.menus.choose("DisplayObjects", "FactorMap")
        scene.wait_canvas(s, scene.View(canvas.width, canvas.height), lattice, "the lattice")

        step("a click on the canvas reports its world point and gives the canvas the keys")
        before = s.console.log()
        s.input.click(*s.screen.on_canvas(200, canvas.height - 200))
        s.console.wait_log(before + "200,199\n")

        for what, keys, compare in KEY_ROWS:
            step(what)
            s.canvas_keys(*keys)
            for name in keys:
                nav.key(name)
            expect_state(s, nav, what)
            if compare:
                scene.wait_canvas(s, scene.View.reported(canvas, nav.state()), lattice, f"the lattice after {what}")
            if what.startswith("scroll left"):
                step("space prints the centre point")
                before = s.console.log()
                s.canvas_keys("space")
                s.console.wait_log(before + ",".join(nav.centre()) + "\n")

        step("a double click reports its point twice")
        before = s.console.log()
        s.input.xdo("mousemove", *s.screen.on_canvas(50, 60), "click", "--repeat", 2, "--delay", 80, 1)
        s.console.wait_log(before + 2 * (",".join(nav.point(50, 60)) + "\n"))

        step("a drag with the left button pans; the press reports its point")
        press, release = (600, 700), (750, 640)
        before = s.console.log()
        s.input.drag(s.screen.on_canvas(*press), s.screen.on_canvas(*release))
        s.console.wait_log(before + ",".join(nav.point(*press)) + "\n")
        nav.drag(press, release)
        expect_state(s, nav, "the drag")
        scene.wait_canvas(s, scene.View.reported(canvas, nav.state()), lattice, "the lattice after the drag")

        step("a drag back with the right button: the same world point under the pointer, the view as before")
        before = s.console.log()
        s.input.drag(s.screen.on_canvas(*release), s.screen.on_canvas(*press), button=3)
        s.console.wait_log(before + ",".join(nav.point(*release)) + "\n")
        check(nav.point(*release) == Navigation(canvas.width, canvas.height).point(*press),
              "the content did not stay under the pointer")
        nav.drag(release, press)
        expect_state(s, nav, "the drag back")

        step("parabolas over the lattice, zoomed in and dragged")
        s.menus.choose("DisplayObjects", "Parabola")
        s.canvas_keys("equal", "equal")
        nav.key("equal")
        nav.key("equal")
        s.input.drag(s.screen.on_canvas(400, 600), s.screen.on_canvas(520, 540))
        nav.drag((400, 600), (520, 540))
        expect_state(s, nav, "zoom and drag")
        scene.wait_canvas(s, scene.View.reported(canvas, nav.state()), lattice + [scene.Parabolas()],
                          "the parabolas over the lattice")


if __name__ == "__main__":
    harness.main(scenario)
