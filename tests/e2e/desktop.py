"""An X server of its own with a window manager on it, the windows on that
screen, and one run of the program there.

Desktop starts Xvfb on a free display number and openbox on it, in a clean
environment and a scratch folder, and runs X clients against it; whatever it
starts (the program too) is stopped with it, and dies with the driver if that
is killed. Windows answers what the X server and the window manager say about
windows: place and size, map state, frame, window-manager state, the active
window, the work area. Program starts the program on the desktop and waits
until its main window is maximised and its console framed at the top right.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from checks import TIMEOUT, Failure, check, wait_for

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080
# The X server's default resolution, at which desktops do not scale.
DPI = 96
TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "xprop", "xwininfo", "import", "convert")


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


class Window:
    """A window as xwininfo saw it once: its id, title, place, map state and
    whether it bypasses the window manager (a popup)."""

    def __init__(self, wid, name, rect, mapped, override):
        self.id, self.name, self.rect, self.mapped, self.override = wid, name, rect, mapped, override

    def __repr__(self):
        return f"window {self.id:#x} {self.name!r} {self.rect} mapped={self.mapped} override={self.override}"


def _die_with_parent():
    # Linux prctl(PR_SET_PDEATHSIG, SIGTERM): a child outlives no killed driver.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM, 0, 0, 0)


class Desktop:
    """Xvfb and openbox in a scratch folder, and the processes started on them."""

    def __init__(self, name, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), dpi=DPI):
        """dpi: the screen's resolution, which the X server reports and the
        desktop's Xft.dpi resource gives, as desktops set it when they scale."""
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        check(not missing, "missing tools: " + " ".join(missing) + " (scripts/test.sh installs them)")
        self.width, self.height = screen
        self.dpi = dpi
        self.workdir = tempfile.mkdtemp(prefix=f"tallyscope-e2e-{name}-")
        self.processes = []
        self.env = None
        self.xvfb = None

    def spawn(self, argv, log, env=None, **kwargs):
        """Starts a process whose output goes to a log file in the scratch folder."""
        out = open(self.path(log), "wb")
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                   preexec_fn=_die_with_parent, **kwargs)
        out.close()
        self.processes.append(process)
        return process

    def start(self):
        home = self.path("home")
        runtime = self.path("run")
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
            resolution = ["-dpi", str(self.dpi)] if self.dpi != DPI else []
            self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                    f"{self.width}x{self.height}x24", *resolution, "-nolisten", "tcp", "-noreset"],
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

        if self.dpi != DPI:
            self.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                     f"Xft.dpi:\t{self.dpi}\n")
        self.spawn(["openbox", "--sm-disable"], "openbox.log")
        wait_for(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                 "openbox to manage the screen")

    def stop(self):
        """Stops every process started here, the last started first, and
        removes the scratch folder unless E2E_KEEP is set."""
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

    def serving(self):
        return self.xvfb is not None and self.xvfb.poll() is None

    def run(self, *argv, check_status=True, timeout=10):
        """Runs an X client on this display and returns what it printed."""
        try:
            result = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout:g} s")
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def path(self, name):
        """A file in the scratch folder."""
        return os.path.join(self.workdir, name)

    def read_file(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""


class Windows:
    """What xwininfo and xprop tell about the windows on the desktop."""

    def __init__(self, desktop):
        self.desktop = desktop

    def window(self, wid):
        info = self.desktop.run("xwininfo", "-id", str(wid))
        name = re.search(r'^xwininfo: Window id: \S+ (?:"(.*)")?', info, re.M)

        def field(label):
            return int(re.search(rf"^\s*{label}:\s*(-?\d+)", info, re.M).group(1))

        rect = Rect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))
        mapped = "Map State: IsViewable" in info
        override = "Override Redirect State: yes" in info
        return Window(wid, name.group(1) if name and name.group(1) is not None else "", rect, mapped, override)

    def program_windows(self):
        """The program's mapped windows, managed ones and popups alike."""
        out = self.desktop.run("xdotool", "search", "--onlyvisible", "--class", "tallyscope", check_status=False)
        windows = []
        for line in out.split():
            try:
                window = self.window(int(line))
            except Failure:
                continue  # gone meanwhile
            if window.mapped:
                windows.append(window)
        return windows

    def find(self, name):
        """The program's managed window with that title, or None."""
        found = [w for w in self.program_windows() if w.name == name and not w.override]
        return found[0] if found else None

    def wait(self, name, timeout=TIMEOUT):
        return wait_for(lambda: self.find(name), f"a window titled {name!r}", timeout)

    def wait_gone(self, name, timeout=TIMEOUT):
        wait_for(lambda: self.find(name) is None, f"the window {name!r} to go", timeout)

    def is_mapped(self, wid):
        try:
            return self.window(wid).mapped
        except Failure:
            return False

    def net_wm_state(self, wid):
        return re.findall(r"_NET_WM_STATE_\w+", self.desktop.run("xprop", "-id", str(wid), "_NET_WM_STATE"))

    def frame_extents(self, wid):
        """The window manager's frame around a window: left, right, top, bottom."""
        numbers = re.findall(r"\d+", self.desktop.run("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS").partition("=")[2])
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def frame(self, wid):
        """A window's frame on the screen, and the height of its title bar."""
        rect = self.window(wid).rect
        left, right, top, bottom = self.frame_extents(wid)
        return Rect(rect.x - left, rect.y - top, rect.width + left + right, rect.height + top + bottom), top

    def stacking(self):
        """The managed windows from the bottom of the stack to its top."""
        return self.root_windows("_NET_CLIENT_LIST_STACKING")

    def transient_for(self, wid):
        ids = re.findall(r"0x[0-9a-f]+", self.desktop.run("xprop", "-id", str(wid), "WM_TRANSIENT_FOR"))
        return int(ids[0], 16) if ids else 0

    def root_windows(self, prop):
        """The window ids that a property of the root window lists."""
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", self.desktop.run("xprop", "-root", prop))]

    def active(self):
        ids = self.root_windows("_NET_ACTIVE_WINDOW")
        return ids[0] if ids else 0

    def wait_active(self, window):
        wait_for(lambda: self.active() == window.id, f"{window.name} to become the active window")

    def work_area(self):
        text = self.desktop.run("xprop", "-root", "_NET_WORKAREA")
        numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[1])]
        return Rect(*numbers[:4])


class Program:
    """One run of the program on the desktop."""

    def __init__(self, desktop, windows, binary, display_argument=False, environment=None, address_space=None):
        """display_argument: the program is told its display with -display
        alone, DISPLAY unset. environment: variables set for the program alone.
        address_space: the limit of its address space in bytes, if any."""
        self.desktop, self.windows = desktop, windows
        self.binary = os.path.abspath(binary)
        self.display_argument = display_argument
        self.environment = environment or {}
        self.address_space = address_space
        self.process = None

    def start(self):
        """Starts the program, waits for its two windows to settle and
        returns them: the main window and the console."""
        argv, env = [self.binary], {**self.desktop.env, **self.environment}
        if self.display_argument:
            argv += ["-display", env["DISPLAY"]]
            env = {k: v for k, v in env.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        if self.address_space is not None:
            # prlimit sets the limit and becomes the program, pid and all.
            argv = ["prlimit", f"--as={self.address_space}", "--"] + argv
        self.process = self.desktop.spawn(argv, "program.log", env)
        main = self.windows.wait("Tallyscope")
        console = self.windows.wait("Console")
        # The console is placed when it is shown and again once the window
        # manager has framed it; wait until it is framed and stands still.
        def console_settled():
            before = self.windows.window(console.id).rect
            framed = any(self.windows.frame_extents(console.id))
            time.sleep(0.3)
            after = self.windows.window(console.id).rect
            return framed and repr(before) == repr(after) and after.y < 60 and after.right > self.desktop.width // 2

        wait_for(console_settled, "the console to be framed at the top right")
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in self.windows.net_wm_state(main.id),
                 "the main window to be maximised")
        wait_for(lambda: self.windows.window(main.id).rect.width == self.desktop.width,
                 "the main window to take the screen's width")
        return self.windows.window(main.id), self.windows.window(console.id)

    def running(self):
        return self.process.poll() is None

    def exit_status(self, timeout=TIMEOUT):
        """Waits for the program to end and returns its exit status."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout:g} s later")

    def output(self):
        """What the program printed on its standard output and error."""
        return self.desktop.read_file("program.log")
