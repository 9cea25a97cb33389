"""The mouse and the keyboard, through xdotool: clicks, drags, keys, typed
text, and giving a window the focus. A chain of steps goes to the X server
in one xdotool run, so they happen in order; whatever moves the focus to
another window waits until the window manager has made it the active one."""

from checks import wait_for


class Input:
    def __init__(self, desktop, windows):
        self.desktop, self.windows = desktop, windows

    def xdo(self, *steps):
        """One xdotool run of chained steps; the X server takes them in order,
        so a click lands where the move before it put the pointer."""
        self.desktop.run("xdotool", *(str(a) for a in steps))

    def click(self, x, y, button=1):
        self.xdo("mousemove", x, y, "click", button)

    def drag(self, start, end, button=1, steps=8):
        """Presses at start, moves to end in steps with the button held, releases."""
        moves = []
        for i in range(1, steps + 1):
            moves += ["mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps]
        self.xdo("mousemove", start[0], start[1], "mousedown", button, *moves, "mouseup", button)

    def key(self, *names):
        self.xdo("key", *names)

    def type_text(self, text):
        self.xdo("type", text)

    def click_then(self, window, point, *steps):
        """Clicks at a point of a window, then runs further xdotool steps once
        that window has the focus; a click that moves the focus to another
        window takes effect only when the window manager has seen it."""
        if self.windows.active() == window.id:
            self.xdo("mousemove", point[0], point[1], "click", 1, *steps)
            return

        # A click can lose its activation to a window the toolkit activates
        # just after it (the main window, when a modal dialog closes); a user
        # then clicks again, and so does this.
        def clicked():
            self.click(*point)
            return wait_for(lambda: self.windows.active() == window.id, f"{window.name} to become the active window",
                            timeout=2)

        wait_for(clicked, f"a click to make {window.name} the active window")
        if steps:
            self.xdo(*steps)

    def activate(self, window):
        """Gives the window the focus the way a click on its frame would."""
        if self.windows.active() != window.id:
            self.desktop.run("xdotool", "windowactivate", str(window.id), check_status=False)
        self.windows.wait_active(window)
