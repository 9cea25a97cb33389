#!/usr/bin/env python3
"""The menus, used with the mouse: FactorMap and Parabola switched on and off
(check marks and canvas pixels), Tools > Console hiding and showing the
console, also after the console was closed through its frame or minimised, and
File > About... opening the About box."""

import harness
import scene
from checks import check, step, wait_for


def marks(menu):
    return menu.checked("FactorMap"), menu.checked("Parabola"), menu.checked("Data...")


def scenario(binary):
    with harness.Session(binary, "menus") as s:
        canvas = s.screen.canvas()
        view = scene.View(canvas.width, canvas.height)

        # Each row: the entry clicked, the check marks of FactorMap and
        # Parabola afterwards, and the objects the canvas then shows.
        rows = [
            ("FactorMap", (True, False), [scene.FactorMap()]),
            ("Parabola", (True, True), [scene.FactorMap(), scene.Parabolas()]),
            ("FactorMap", (False, True), [scene.Parabolas()]),
            ("FactorMap", (True, True), [scene.Parabolas(), scene.FactorMap()]),
            ("Parabola", (True, False), [scene.FactorMap()]),
            ("FactorMap", (False, False), []),
        ]
        # The menu shows the marks of the row before when it opens.
        previous = (False, False)
        for entry, wanted, objects in rows + [(None, None, None)]:
            menu = s.menus.open("DisplayObjects")
            got = marks(menu)
            check(got == previous + (False,), f"check marks {got}, expected {previous}")
            if entry is None:
                menu.close()
                break
            step(f"DisplayObjects > {entry}: marks {wanted}, canvas shows {[type(o).__name__ for o in objects]}")
            menu.click(entry)
            scene.wait_canvas(s, view, objects, f"the canvas after {entry}")
            previous = wanted

        step("Tools > Console hides the console and shows it again at the same place")
        place = s.console.rect()
        s.menus.choose("Tools", "Console")
        wait_for(lambda: not s.console.shown(), "the console to hide")
        check(s.program.running(), "the program ended when the console was hidden")
        s.menus.choose("Tools", "Console")
        wait_for(lambda: s.console.shown(), "the console to show again")
        again = s.console.rect()
        check((again.x, again.y, again.width, again.height) == (place.x, place.y, place.width, place.height),
              f"console back at {again}, was at {place}")
        check(s.console.log() == "Type h for help\n", "the log changed while the console was hidden")

        step("a minimised console comes back with Tools > Console: at its place, active, ready to type")
        for attempt in range(4):
            s.input.xdo("windowminimize", "--sync", s.console.window.id)
            wait_for(lambda: not s.console.shown(), "the console to be minimised")
            s.menus.choose("Tools", "Console")
            wait_for(lambda: s.console.shown(), f"the minimised console to come back (time {attempt + 1})")
            s.windows.wait_active(s.console.window)
            check("_NET_WM_STATE_HIDDEN" not in s.windows.net_wm_state(s.console.window.id),
                  "the console came back still minimised")
            # openbox draws the frame growing back out of the task bar first.
            wait_for(lambda: repr(s.console.rect()) == repr(place), f"the console back at {place}", timeout=5)
        # Typed straight away, without a click: the command line has the focus.
        s.input.type_text("p")
        s.input.key("Return")
        s.console.wait_log(lambda text: text.startswith("Type h for help\nscale: 1\n"), "the typed p to print the view")
        base = s.console.log()

        step("a console closed through its frame comes back with Tools > Console")
        s.console.click(s.console.log_field())
        s.input.key("alt+F4")
        wait_for(lambda: not s.console.shown(), "the console to close")
        check(s.program.running(), "the program ended when the console was closed")
        s.menus.choose("Tools", "Console")
        s.console.refind()
        check(s.console.log() == base, "the log changed while the console was closed")

        step("File > About... opens the About box over the main window; it tells the console nothing")
        before = s.console.log()
        s.menus.choose("File", "About...")
        about = s.windows.wait("About Tallyscope")
        check(s.windows.transient_for(about.id) == s.main.id, "the About box does not belong to the main window")
        s.windows.wait_active(about)
        s.input.key("Return")
        s.windows.wait_gone("About Tallyscope")
        s.console.view_state()
        check(s.console.log().startswith(before + "scale: "), "something was printed while the About box was open")


if __name__ == "__main__":
    harness.main(scenario)
