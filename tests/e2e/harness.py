"""Runs the real tallyscope program on an X server of its own and drives it as a
person would: the mouse on the menus, whose places are measured on the screen,
text typed into the console's command line, keys and drags on the canvas. The
console log is read back through the clipboard (select all, copy), and the
canvas through screenshots of the whole screen.

Every wait polls with a deadline; nothing relies on a fixed pause. Whatever a
session starts (Xvfb, openbox, the program) is stopped when the session ends,
also when a check fails, and dies with the driver if that is killed.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from checks import TIMEOUT, Failure, check, wait_for

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080
TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "xprop", "xwininfo", "import", "convert")

# Menus in the order the menu bar shows them, each with its entries.
MENUS = {
    "File": ("About...", "Exit"),
    "Tools": ("Console",),
    "DisplayObjects": ("FactorMap", "Parabola", "Data..."),
}

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)


def _die_with_parent():
    # Linux prctl(PR_SET_PDEATHSIG, SIGTERM): a child outlives no killed driver.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM, 0, 0, 0)


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def contains(self, x, y):
        return self.x <= x < self.right and self.y <= y < self.bottom

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


class Image:
    """An RGB screenshot, 8 bits a channel."""

    def __init__(self, width, height, pixels, ppm=b""):
        self.width, self.height, self.pixels, self.ppm = width, height, pixels, ppm

    @classmethod
    def from_ppm(cls, data):
        # Binary PPM: "P6", width, height and maximum value, separated by
        # white space (comments allowed), one more white-space byte, then the pixels.
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position) + 1
                continue
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        check(fields[0] == b"P6" and fields[3] == b"255", f"unexpected screenshot header {fields}")
        width, height = int(fields[1]), int(fields[2])
        pixels = data[position + 1:position + 1 + 3 * width * height]
        check(len(pixels) == 3 * width * height, "screenshot cut short")
        return cls(width, height, pixels, data)

    def rgb(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def save_png(self, path):
        subprocess.run(["convert", "ppm:-", path], input=self.ppm, check=True, timeout=30)


def luminance(rgb):
    r, g, b = rgb
    return (299 * r + 587 * g + 114 * b) // 1000


def runs(values):
    """The (first, last) index pairs of the runs of true values."""
    found = []
    start = None
    for i, value in enumerate(values):
        if value and start is None:
            start = i
        elif not value and start is not None:
            found.append((start, i - 1))
            start = None
    if start is not None:
        found.append((start, len(values) - 1))
    return found


def clusters(indices, gap):
    """Groups sorted indices whose neighbours lie less than gap apart."""
    groups = []
    for i in indices:
        if groups and i - groups[-1][1] < gap:
            groups[-1][1] = i
        else:
            groups.append([i, i])
    return [tuple(g) for g in groups]


class Window:
    def __init__(self, wid, name, rect, mapped, override):
        self.id, self.name, self.rect, self.mapped, self.override = wid, name, rect, mapped, override

    def __repr__(self):
        return f"window {self.id:#x} {self.name!r} {self.rect} mapped={self.mapped} override={self.override}"


class Session:
    """One X server, one window manager and one run of the program."""

    def __init__(self, binary, name, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), display_argument=False):
        """screen: the X server's size. display_argument: the program is told
        its display with -display alone, DISPLAY unset."""
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        check(not missing, "missing tools: " + " ".join(missing) + " (scripts/test.sh installs them)")
        self.binary = os.path.abspath(binary)
        self.name = name
        self.screen_width, self.screen_height = screen
        self.display_argument = display_argument
        self.workdir = tempfile.mkdtemp(prefix=f"tallyscope-e2e-{name}-")
        self.evidence = os.path.join(os.getcwd(), "e2e-evidence", name)
        self.processes = []
        self.program = None
        self.env = None
        self._canvas = None
        self._console_fields = None
        self._titles = None
        self._sentinel = 0

    # ------------------------------------------------------------------ life cycle

    def __enter__(self):
        try:
            self.start_server()
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        output = ""
        try:
            if kind is not None:
                self.keep_evidence()
            elif self.program is not None:
                output = self.read_file("program.log")
        finally:
            self.stop()
        # The toolkit reports painting on no device, failed file opens, X
        # errors and the like on the standard error; a clean run prints nothing.
        check(output == "", "the program printed:\n" + output)
        return False

    def _spawn(self, argv, log, env=None, **kwargs):
        out = open(os.path.join(self.workdir, log), "wb")
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                   preexec_fn=_die_with_parent, **kwargs)
        out.close()
        self.processes.append(process)
        return process

    def start_server(self):
        home = os.path.join(self.workdir, "home")
        runtime = os.path.join(self.workdir, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        # A clean desktop: no platform theme picked from the caller's session,
        # no scaling, default settings of a fresh user.
        dropped = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "XDG_CURRENT_DESKTOP",
                   "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "XDG_SESSION_TYPE")
        self.env = {k: v for k, v in os.environ.items() if k not in dropped and not k.startswith("QT_")}
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb")

        # Xvfb picks a free display number itself and writes it to the pipe
        # once it accepts clients, so parallel sessions never clash.
        read_end, write_end = os.pipe()
        try:
            self.xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                     f"{self.screen_width}x{self.screen_height}x24", "-nolisten", "tcp", "-noreset"],
                                    "xvfb.log", pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            text = b""
            deadline = time.monotonic() + TIMEOUT
            while not text.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                check(remaining > 0, "Xvfb did not report its display number")
                ready, _, _ = select.select([read_end], [], [], remaining)
                if ready:
                    chunk = os.read(read_end, 64)
                    check(chunk, "Xvfb exited: " + self.read_file("xvfb.log"))
                    text += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env["DISPLAY"] = ":" + text.decode().strip()

        self.openbox = self._spawn(["openbox", "--sm-disable"], "openbox.log")
        wait_for(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), "openbox to manage the screen")

    def start(self):
        """Starts the program and waits for its two windows."""
        argv, env = [self.binary], self.env
        if self.display_argument:
            argv += ["-display", self.env["DISPLAY"]]
            env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        self.program = self._spawn(argv, "program.log", env)
        self.main = self.wait_window("Tallyscope")
        self.console = self.wait_window("Console")
        # The console is placed when it is shown and again once the window
        # manager has framed it; wait until it is framed and stands still.
        def console_settled():
            before = self.window(self.console.id).rect
            framed = any(self.frame_extents(self.console.id))
            time.sleep(0.3)
            after = self.window(self.console.id).rect
            return framed and repr(before) == repr(after) and after.y < 60 and after.right > self.screen_width // 2

        wait_for(console_settled, "the console to be framed at the top right")
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in self.net_wm_state(self.main.id), "the main window to be maximised")
        wait_for(lambda: self.window(self.main.id).rect.width == self.screen_width, "the main window to take the screen's width")
        self.main = self.window(self.main.id)
        self.console = self.window(self.console.id)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=5)
        self.processes = []
        if os.environ.get("E2E_KEEP") is None:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def keep_evidence(self):
        """On failure: the screen, the program's output and, when it can be read, the log."""
        try:
            os.makedirs(self.evidence, exist_ok=True)
            if self.program is not None:
                print("program output:\n" + self.read_file("program.log"), file=sys.stderr)
            if self.xvfb.poll() is None:
                shot = os.path.join(self.evidence, "screen.png")
                self.screenshot().save_png(shot)
                print(f"screen saved to {shot}", file=sys.stderr)
                if self.program is not None and self.program.poll() is None:
                    print("console log:\n" + self.log(), file=sys.stderr)
        except BaseException as problem:  # the original failure matters more
            print(f"(could not keep all evidence: {problem})", file=sys.stderr)

    def read_file(self, name):
        try:
            with open(os.path.join(self.workdir, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def path(self, name):
        return os.path.join(self.workdir, name)

    def exit_status(self, timeout=TIMEOUT):
        """Waits for the program to end and returns its exit status."""
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout:g} s later")

    def running(self):
        return self.program.poll() is None

    # ------------------------------------------------------------------ X clients

    def x(self, *argv, check_status=True, timeout=10):
        try:
            result = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout:g} s")
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def window(self, wid):
        info = self.x("xwininfo", "-id", str(wid))
        name = re.search(r'^xwininfo: Window id: \S+ (?:"(.*)")?', info, re.M)

        def field(label):
            return int(re.search(rf"^\s*{label}:\s*(-?\d+)", info, re.M).group(1))

        rect = Rect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))
        mapped = "Map State: IsViewable" in info
        override = "Override Redirect State: yes" in info
        return Window(wid, name.group(1) if name and name.group(1) is not None else "", rect, mapped, override)

    def program_windows(self):
        """The program's mapped windows, managed ones and popups alike."""
        out = self.x("xdotool", "search", "--onlyvisible", "--class", "tallyscope", check_status=False)
        windows = []
        for line in out.split():
            try:
                window = self.window(int(line))
            except Failure:
                continue  # gone meanwhile
            if window.mapped:
                windows.append(window)
        return windows

    def find_window(self, name):
        found = [w for w in self.program_windows() if w.name == name and not w.override]
        return found[0] if found else None

    def wait_window(self, name, timeout=TIMEOUT):
        return wait_for(lambda: self.find_window(name), f"a window titled {name!r}", timeout)

    def wait_window_gone(self, name, timeout=TIMEOUT):
        wait_for(lambda: self.find_window(name) is None, f"the window {name!r} to go", timeout)

    def is_mapped(self, wid):
        try:
            return self.window(wid).mapped
        except Failure:
            return False

    def net_wm_state(self, wid):
        return re.findall(r"_NET_WM_STATE_\w+", self.x("xprop", "-id", str(wid), "_NET_WM_STATE"))

    def frame_extents(self, wid):
        """The window manager's frame around a window: left, right, top, bottom."""
        numbers = re.findall(r"\d+", self.x("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS").partition("=")[2])
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def transient_for(self, wid):
        ids = re.findall(r"0x[0-9a-f]+", self.x("xprop", "-id", str(wid), "WM_TRANSIENT_FOR"))
        return int(ids[0], 16) if ids else 0

    def root_windows(self, prop):
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", self.x("xprop", "-root", prop))]

    def active_window(self):
        ids = self.root_windows("_NET_ACTIVE_WINDOW")
        return ids[0] if ids else 0

    def work_area(self):
        numbers = [int(n) for n in re.findall(r"\d+", self.x("xprop", "-root", "_NET_WORKAREA").split("=", 1)[1])]
        return Rect(*numbers[:4])

    # ------------------------------------------------------------------ input

    def xdo(self, *steps):
        """One xdotool run of chained steps; the X server takes them in order,
        so a click lands where the move before it put the pointer."""
        self.x("xdotool", *(str(a) for a in steps))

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
        if self.active_window() == window.id:
            self.xdo("mousemove", point[0], point[1], "click", 1, *steps)
            return
        self.click(*point)
        self.wait_active(window)
        if steps:
            self.xdo(*steps)

    def activate(self, window):
        """Gives the window the focus the way a click on its frame would."""
        if self.active_window() != window.id:
            self.x("xdotool", "windowactivate", str(window.id), check_status=False)
        self.wait_active(window)

    def wait_active(self, window):
        wait_for(lambda: self.active_window() == window.id, f"{window.name} to become the active window")

    # ------------------------------------------------------------------ screen

    def screenshot(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30, check=True).stdout
        return Image.from_ppm(data)

    def canvas(self):
        """The canvas on the screen: the main window's client area below the
        menu bar, found as the first black row under the bar."""
        if self._canvas is None:
            main = self.window(self.main.id).rect

            def measure():
                shot = self.screenshot()
                # Painted at the maximised size: black down to the window's bottom.
                check(shot.rgb(main.x + 3, main.bottom - 1) == BLACK, "the main window's bottom is not black yet")
                for y in range(main.y, main.bottom):
                    if shot.rgb(main.x + 3, y) == BLACK:
                        return Rect(main.x, y, main.width, main.bottom - y)
                raise Failure("no black canvas in the main window")

            self._canvas = wait_for(measure, "the canvas to be painted")
        return self._canvas

    def forget_layout(self):
        """The main window moved or changed its size: measure the canvas and
        the menu bar again."""
        self._canvas = None
        self._titles = None

    def console_on_canvas(self):
        """Where the console and its frame cover the canvas, in canvas pixels,
        with a margin; None while it is hidden."""
        if not self.is_mapped(self.console.id):
            return None
        rect = self.window(self.console.id).rect
        canvas = self.canvas()
        margin = 30
        return Rect(rect.x - canvas.x - margin, rect.y - canvas.y - margin, rect.width + 2 * margin,
                    rect.height + 2 * margin)

    def on_canvas(self, column, row):
        canvas = self.canvas()
        return canvas.x + column, canvas.y + row

    def menu_titles(self):
        """The menu titles' places on the screen, measured once from the dark
        text pixels of the menu bar, in the order the bar shows them."""
        if self._titles is None:
            self._titles = self._measure_titles()
        return self._titles

    def _measure_titles(self):
        main = self.window(self.main.id).rect
        bar = Rect(main.x, main.y, main.width, self.canvas().y - main.y)
        # The console stands over the right end of the bar.
        end = min(bar.right, self.window(self.console.id).rect.x - 10) if self.is_mapped(self.console.id) else bar.right
        shot = self.screenshot()
        columns = [x for x in range(bar.x, end)
                   if any(luminance(shot.rgb(x, y)) < 110 for y in range(bar.y + 2, bar.bottom - 2))]
        titles = [Rect(first, bar.y, last - first + 1, bar.height) for first, last in clusters(columns, 8)]
        check(len(titles) == len(MENUS), f"the menu bar shows {len(titles)} titles, not {len(MENUS)}: {titles}")
        return dict(zip(MENUS, titles))

    def open_popup(self):
        popups = [w for w in self.program_windows() if w.override and w.rect.width > 20 and w.rect.height > 20]
        return popups[0] if popups else None

    def open_menu(self, title):
        """Clicks a menu title and returns the popup that opens, with the
        places of its entries measured from their text rows."""
        place = self.menu_titles()[title]
        self.click(*place.centre)
        popup = wait_for(self.open_popup, f"the {title} menu to open")
        count = len(MENUS[title])

        def entries():
            shot = self.screenshot()
            inside = range(popup.rect.x + 3, popup.rect.right - 3)
            rows = [y for y in range(popup.rect.y + 2, popup.rect.bottom - 2)
                    if any(luminance(shot.rgb(x, y)) < 110 for x in inside)]
            found = clusters(rows, 4)
            check(len(found) == count, f"the {title} menu shows {len(found)} rows, not {count}")
            return [Rect(popup.rect.x, first, popup.rect.width, last - first + 1) for first, last in found], shot

        rows, shot = wait_for(entries, f"the {title} menu's entries")
        return Menu(self, title, popup, rows, shot)

    def choose(self, title, entry):
        """Opens a menu with the mouse and clicks one of its entries."""
        menu = self.open_menu(title)
        menu.click(entry)

    def load_file(self, path):
        """Loads a point file as a user does: DisplayObjects, Data..., the
        path typed into the file dialog and Return."""
        self.choose("DisplayObjects", "Data...")
        dialog = self.wait_window("Open CSV File")
        self.wait_active(dialog)
        self.type_text(path)
        self.key("Return")
        self.wait_window_gone("Open CSV File")

    # ------------------------------------------------------------------ console

    def console_fields(self):
        """The log and the command line inside the console: the white runs
        down the middle of the console, top and bottom."""
        if self._console_fields is None:
            rect = self.window(self.console.id).rect

            def measure():
                shot = self.screenshot()
                middle = rect.x + rect.width // 2
                column = [shot.rgb(middle, y) == WHITE for y in range(rect.y, rect.bottom)]
                white = [(rect.y + a, rect.y + b) for a, b in runs(column) if b - a >= 8]
                check(len(white) >= 2, f"no log and command line in the console, white runs {white}")
                log = Rect(rect.x + 20, white[0][0], rect.width - 40, white[0][1] - white[0][0] + 1)
                line = Rect(rect.x + 20, white[-1][0], rect.width - 40, white[-1][1] - white[-1][0] + 1)
                return log, line

            self._console_fields = wait_for(measure, "the console's log and command line")
        return self._console_fields

    def refind_console(self):
        """Looks the console up again: the toolkit gives a console that was
        closed through its frame a new X window when it is shown again."""
        self.console = self.wait_window("Console")
        self._console_fields = None

    def click_console(self, field, *steps):
        self.click_then(self.console, field.centre, *steps)

    def enter(self, line):
        """Types a line into the console's command line and presses Return."""
        # xdotool's type takes every argument after it as text, so Return goes separately.
        self.click_console(self.console_fields()[1], "key", "End", "type", line)
        self.key("Return")

    def _copy(self, field, typed=None):
        """Clicks into a console field, types the given text at its end if
        any, selects all, copies and reads the clipboard. A fresh marker is
        put in the clipboard first, so that a copy that has not landed yet is
        never mistaken for the text."""
        self._sentinel += 1
        marker = f"tallyscope-e2e-marker-{self._sentinel}"
        # xclip stays behind as the owner of the marker until the copy takes the clipboard over.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=marker.encode(), env=self.env, check=True,
                       timeout=10, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if typed is None:
            self.click_console(field, "key", "ctrl+a", "ctrl+c")
        else:
            self.click_console(field, "key", "End", "type", typed)
            self.key("ctrl+a", "ctrl+c")

        def fresh():
            text = self.x("xclip", "-o", "-selection", "clipboard", check_status=False)
            return None if text == marker else (text,)

        return wait_for(fresh, "the copied text in the clipboard", timeout=5, interval=0.02)[0]

    def log(self):
        return self._copy(self.console_fields()[0])

    def command_line(self):
        """The text left in the command line. A character is typed at its end
        first, so that an empty line still copies something; it is removed
        again afterwards."""
        line = self.console_fields()[1]
        text = self._copy(line, "~")
        self.key("End", "BackSpace")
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
        pattern = re.compile(r"scale: (-?\d+)\nresolution: (-?\d+)\nxOffset:(-?\d+) yOffset:(-?\d+)\n"
                             r"center point: (\S+),(\S+)\n$")
        text = self.wait_log(lambda t: pattern.search(t[len(before):]), "the output of p")
        match = pattern.search(text[len(before):])
        check(match.start() == 0, f"unexpected text before the output of p: {text[len(before):]!r}")
        scale, resolution, x_offset, y_offset = (int(g) for g in match.groups()[:4])
        return {"scale": scale, "resolution": resolution, "xOffset": x_offset, "yOffset": y_offset,
                "center": (match.group(5), match.group(6))}

    def focus_canvas(self):
        """Makes the main window active; the canvas is its only widget that takes focus."""
        self.activate(self.main)

    def canvas_keys(self, *names):
        self.focus_canvas()
        self.key(*names)


class Menu:
    """An open popup menu and the rows of its entries."""

    def __init__(self, session, title, popup, rows, shot):
        self.session, self.title, self.popup, self.rows, self.shot = session, title, popup, rows, shot

    def row(self, entry):
        return self.rows[MENUS[self.title].index(entry)]

    def checked(self, entry):
        """Whether the entry shows a check mark. An unchecked indicator box is
        light, so a row's first dark pixels are those of its text, which starts
        at the same column in every row; a check mark is dark and lies left of it."""
        label = max(self.first_dark_column(r) for r in self.rows)
        return self.first_dark_column(self.row(entry)) < label - 2

    def first_dark_column(self, row):
        for x in range(row.x + 3, row.right - 3):
            if any(luminance(self.shot.rgb(x, y)) < 110 for y in range(row.y, row.bottom)):
                return x
        return row.right

    def click(self, entry):
        self.session.click(*self.row(entry).centre)
        wait_for(lambda: not self.session.is_mapped(self.popup.id), f"the {self.title} menu to close")

    def close(self):
        self.session.key("Escape")
        wait_for(lambda: not self.session.is_mapped(self.popup.id), f"the {self.title} menu to close")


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
