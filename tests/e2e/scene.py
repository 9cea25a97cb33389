"""What the canvas should show, pixel by pixel, worked out backwards from the
pixel to the world grid point whose block covers it: the view state that "p"
reports and the objects switched on decide the colour of every pixel.

Blocks of scale x scale pixels grow right and down from their anchor, so the
grid point covering column c is floor((c + xOffset) / scale) and the one
covering row r is ceil((height - 1 - r + yOffset) / scale). Column 0 and
row 0 are never plotted. The crosshairs lie on top of everything.
"""

from checks import Failure, wait_for
from desktop import Rect
from screen import BLACK, WHITE, YELLOW

RED = (255, 0, 0)
BLUE = (0, 0, 255)
PARABOLA_COUNT = 1000


class View:
    def __init__(self, width, height, scale=1, resolution=0, x_offset=0, y_offset=0, crosshairs=True):
        self.width, self.height = width, height
        self.scale, self.resolution = scale, resolution
        self.x_offset, self.y_offset = x_offset, y_offset
        self.crosshairs = crosshairs

    @classmethod
    def reported(cls, canvas, state, crosshairs=True):
        """The view of the canvas rectangle in the state that "p" printed."""
        return cls(canvas.width, canvas.height, state["scale"], state["resolution"], state["xOffset"],
                   state["yOffset"], crosshairs)

    def grid_point(self, column, row):
        gx = (column + self.x_offset) // self.scale
        gy = -((-(self.height - 1 - row + self.y_offset)) // self.scale)
        return gx, gy

    def world(self, column, row):
        """The whole world point covering the pixel, or None where the grid
        point is not a whole number (resolution above 0)."""
        gx, gy = self.grid_point(column, row)
        step = 10 ** self.resolution
        if gx % step or gy % step:
            return None
        return gx // step, gy // step

    def anchor(self, x, y):
        """The top-left pixel of the block of the whole world point (x, y)."""
        step = 10 ** self.resolution
        return x * step * self.scale - self.x_offset, self.height + self.y_offset - y * step * self.scale - 1

    def crosshair_column(self):
        return self.width // 2 - 1

    def crosshair_row(self):
        return self.height // 2 - 1


class FactorMap:
    """A white point at (x, y) where x is not 0 and divides y."""

    def colour(self, x, y):
        return WHITE if x != 0 and y % x == 0 else None


class Parabolas:
    """y = -x^2 + i x for i = 1 .. 1000: red for odd i, blue for even. Only
    the origin is shared, and there the last one drawn, i = 1000, shows."""

    def colour(self, x, y):
        if x == 0:
            return BLUE if y == 0 else None
        if (y + x * x) % x:
            return None
        i = (y + x * x) // x
        if not 1 <= i <= PARABOLA_COUNT:
            return None
        return RED if i % 2 else BLUE


class Points:
    """Whole-numbered points of a loaded file, drawn white."""

    def __init__(self, points):
        self.points = set(points)

    def colour(self, x, y):
        return WHITE if (x, y) in self.points else None

    def boxes(self, view):
        """A margin of two pixels around each point's block."""
        for x, y in self.points:
            column, row = view.anchor(x, y)
            yield Rect(column - 2, row - 2, view.scale + 4, view.scale + 4)


def expected(view, objects, column, row):
    if view.crosshairs and (column == view.crosshair_column() or row == view.crosshair_row()):
        return YELLOW
    if column <= 0 or row <= 0:
        return BLACK
    point = view.world(column, row)
    colour = BLACK
    if point is not None:
        for thing in objects:
            colour = thing.colour(*point) or colour
    return colour


def regions(view, objects=(), avoid=None):
    """Stretches of the canvas worth comparing: the corners, where the lattice
    and the parabolas are dense in the initial view, the centre with both
    crosshairs, the full length of both crosshair lines, and the surroundings
    of loaded points. Places under avoid (in canvas pixels) are left out."""
    w, h = view.width, view.height
    side = 160
    boxes = [Rect(0, h - side, side, side), Rect(0, 0, side, side), Rect(w - side, h - side, side, side),
             Rect(w // 2 - side // 2, h // 2 - side // 2, side, side), Rect(view.crosshair_column() - 1, 0, 3, h),
             Rect(0, view.crosshair_row() - 1, w, 3)]
    for thing in objects:
        if hasattr(thing, "boxes"):
            boxes.extend(thing.boxes(view))
    seen = set()
    for box in boxes:
        for row in range(max(box.y, 0), min(box.bottom, h)):
            for column in range(max(box.x, 0), min(box.right, w)):
                if (column, row) in seen or (avoid is not None and avoid.contains(column, row)):
                    continue
                seen.add((column, row))
                yield column, row


def compare(shot, canvas, view, objects, avoid=None, limit=8):
    """Raises Failure listing the first pixels whose colour differs from the
    model; returns the number of pixels compared."""
    wrong = []
    count = 0
    for column, row in regions(view, objects, avoid):
        count += 1
        want = expected(view, objects, column, row)
        got = shot.rgb(canvas.x + column, canvas.y + row)
        if got != want:
            wrong.append(f"pixel {column},{row} is {got}, expected {want}")
            if len(wrong) >= limit:
                break
    if wrong:
        raise Failure("; ".join(wrong))
    return count


def wait_canvas(session, view, objects, what, timeout=15.0):
    """Waits until the screen shows the canvas the model expects."""
    canvas = session.screen.canvas()
    avoid = session.console.covering(canvas)
    return wait_for(lambda: compare(session.screen.screenshot(), canvas, view, objects, avoid), what, timeout,
                    interval=0.2)
