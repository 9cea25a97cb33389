"""The canvas's view state as the keys and the mouse change it, worked out the
way the program does it: single-precision float arithmetic in the order the
program uses, rounding half away from zero, the scale never below 1 and the
resolution never below 0."""

import math
import struct

SCROLL_STEPS = {frozenset(): 10, frozenset({"shift"}): 1, frozenset({"ctrl"}): 100, frozenset({"ctrl", "shift"}): 500}


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def round_half_away(value):
    return math.floor(value + 0.5) if value >= 0 else -math.floor(-value + 0.5)


def number(value):
    """A float written as the console writes it: general format, six significant digits."""
    return "%.6g" % value


class Navigation:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.scale, self.resolution, self.x_offset, self.y_offset = 1, 0, 0, 0

    def state(self):
        return {"scale": self.scale, "resolution": self.resolution, "xOffset": self.x_offset,
                "yOffset": self.y_offset, "center": self.centre()}

    def _rezoom(self, offset, size, new_scale, direction):
        s = f32(self.scale)
        half = f32(f32(f32(size) / s) * f32(0.5))
        value = f32(f32(f32(offset) / s) * f32(new_scale))
        return round_half_away(f32(value + direction * half))

    def key(self, name):
        """Applies one key as xdotool names it, with its modifiers."""
        *modifiers, key = name.split("+")
        modifiers = set(modifiers)
        step = SCROLL_STEPS[frozenset(modifiers & {"ctrl", "shift"})]
        alt = "alt" in modifiers
        if key == "Left":
            self.x_offset -= step
        elif key == "Right":
            self.x_offset += step
        elif key == "Up":
            self.y_offset += step
        elif key == "Down":
            self.y_offset -= step
        elif key == "Escape":
            self.scale, self.resolution, self.x_offset, self.y_offset = 1, 0, 0, 0
        elif key == "equal" and alt:
            self.resolution += 1
        elif key == "minus" and alt:
            self.resolution = max(self.resolution - 1, 0)
        elif key == "equal":
            x = self._rezoom(self.x_offset, self.width, self.scale + 1, 1)
            y = self._rezoom(self.y_offset, self.height, self.scale + 1, 1)
            self.scale, self.x_offset, self.y_offset = self.scale + 1, x, y
        elif key == "minus" and self.scale > 1:
            x = self._rezoom(self.x_offset, self.width, self.scale - 1, -1)
            y = self._rezoom(self.y_offset, self.height, self.scale - 1, -1)
            self.scale, self.x_offset, self.y_offset = self.scale - 1, x, y

    def point(self, column, row):
        """The world point that a press on the pixel reports, as the console prints it."""
        step = f32(10.0 ** self.resolution)
        x = f32(math.floor(f32(f32(self.x_offset + column) / f32(self.scale))) / step)
        y = f32(math.ceil(f32(f32(self.y_offset + self.height - 1 - row) / f32(self.scale))) / step)
        return number(x), number(y)

    def centre(self):
        return self.point((self.width - 1) // 2, (self.height - 1) // 2)

    def drag(self, press, release):
        """A press at one pixel and a move, with the button held, to another."""
        self.x_offset += press[0] - release[0]
        self.y_offset += release[1] - press[1]
