"""What the screen shows, read from screenshots of the whole screen: the
pixels of a shot, the canvas found as the black client area under the main
window's menu bar, and the menu bar's titles and an open menu's entries
found from their dark text pixels. The menu bar also opens menus and chooses
entries with the mouse at the places it measured.

Places are measured once and kept until forgotten; a measurement waits until
the screen shows what it looks for.
"""

import subprocess

from checks import Failure, check, wait_for
from desktop import Rect

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)
# Text on the menu bar and in a menu is darker than this; their background is not.
DARK = 110

# Menus in the order the menu bar shows them, each with its entries.
MENUS = {
    "File": ("About...", "Exit"),
    "Tools": ("Console",),
    "DisplayObjects": ("FactorMap", "Parabola", "Data..."),
}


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


def screenshot(desktop):
    """The whole screen of the desktop now."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=desktop.env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30, check=True).stdout
    return Image.from_ppm(data)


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


class Screen:
    """Screenshots, and the canvas of the main window measured from them."""

    def __init__(self, desktop, windows, main):
        self.desktop, self.windows, self.main = desktop, windows, main
        self._canvas = None

    def screenshot(self):
        return screenshot(self.desktop)

    def canvas(self):
        """The canvas on the screen: the main window's client area below the
        menu bar, found as the first black row under the bar."""
        if self._canvas is None:
            main = self.windows.window(self.main.id).rect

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

    def forget_canvas(self):
        self._canvas = None

    def on_canvas(self, column, row):
        """The screen point of a canvas pixel."""
        canvas = self.canvas()
        return canvas.x + column, canvas.y + row


class MenuBar:
    """The main window's menu bar, used with the mouse."""

    def __init__(self, screen, windows, input, console):
        self.screen, self.windows, self.input, self.console = screen, windows, input, console
        self._titles = None

    def titles(self):
        """The menu titles' places on the screen, measured once from the dark
        text pixels of the menu bar, in the order the bar shows them."""
        if self._titles is None:
            self._titles = self._measure_titles()
        return self._titles

    def forget(self):
        self._titles = None

    def _measure_titles(self):
        main = self.windows.window(self.screen.main.id).rect
        bar = Rect(main.x, main.y, main.width, self.screen.canvas().y - main.y)
        # The console stands over the right end of the bar.
        end = min(bar.right, self.console.rect().x - 10) if self.console.shown() else bar.right
        shot = self.screen.screenshot()
        columns = [x for x in range(bar.x, end)
                   if any(luminance(shot.rgb(x, y)) < DARK for y in range(bar.y + 2, bar.bottom - 2))]
        titles = [Rect(first, bar.y, last - first + 1, bar.height) for first, last in clusters(columns, 8)]
        check(len(titles) == len(MENUS), f"the menu bar shows {len(titles)} titles, not {len(MENUS)}: {titles}")
        return dict(zip(MENUS, titles))

    def _popup(self):
        popups = [w for w in self.windows.program_windows() if w.override and w.rect.width > 20 and w.rect.height > 20]
        return popups[0] if popups else None

    def open(self, title):
        """Clicks a menu title and returns the popup that opens, with the
        places of its entries measured from their text rows."""
        place = self.titles()[title]
        self.input.click(*place.centre)
        popup = wait_for(self._popup, f"the {title} menu to open")
        count = len(MENUS[title])

        def entries():
            shot = self.screen.screenshot()
            inside = range(popup.rect.x + 3, popup.rect.right - 3)
            rows = [y for y in range(popup.rect.y + 2, popup.rect.bottom - 2)
                    if any(luminance(shot.rgb(x, y)) < DARK for x in inside)]
            found = clusters(rows, 4)
            check(len(found) == count, f"the {title} menu shows {len(found)} rows, not {count}")
            return [Rect(popup.rect.x, first, popup.rect.width, last - first + 1) for first, last in found], shot

        rows, shot = wait_for(entries, f"the {title} menu's entries")
        return Menu(self.input, self.windows, title, popup, rows, shot)

    def choose(self, title, entry):
        """Opens a menu with the mouse and clicks one of its entries."""
        self.open(title).click(entry)


class Menu:
    """An open popup menu and the rows of its entries."""

    def __init__(self, input, windows, title, popup, rows, shot):
        self.input, self.windows = input, windows
        self.title, self.popup, self.rows, self.shot = title, popup, rows, shot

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
            if any(luminance(self.shot.rgb(x, y)) < DARK for y in range(row.y, row.bottom)):
                return x
        return row.right

    def click(self, entry):
        self.input.click(*self.row(entry).centre)
        self._wait_closed()

    def close(self):
        self.input.key("Escape")
        self._wait_closed()

    def _wait_closed(self):
        wait_for(lambda: not self.windows.is_mapped(self.popup.id), f"the {self.title} menu to close")
