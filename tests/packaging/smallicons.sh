#!/usr/bin/env bash
# Installs the build tree into a staging root and checks the icons of the
# small sizes, which have sources of their own drawn on their pixel grid. Each
# source may hold nothing but paths of whole-pixel rectangles; each installed
# icon has to be exactly those rectangles, painted in order (so it is the
# rendering of its own source, neither the large icon scaled down nor blurred),
# and has to stand out rather than read as a dark blob: enough of its pixels
# light, and those well above the dark ones.
# Usage: smallicons.sh BUILD_DIR WORK_DIR APP_ID PACKAGING_SOURCE_DIR SIZE...
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 work=$2 app_id=$3 sources=$4
shift 4
python=/usr/bin/python3
require cmake convert "$python"

rm -rf "$work"
mkdir -p "$work"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$work/install.log")"

for size; do
    source=$sources/$app_id-$size.svg
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [[ -f $source ]] || fail "no source of its own for the ${size}x$size icon: $source"
    [[ -f $png ]] || fail "the ${size}x$size icon is not installed: $png"
    convert "$png" -depth 8 RGBA:"$work/$size.rgba" || fail "cannot read $png"
    "$python" - "$source" "$png" "$work/$size.rgba" "$size" <<'EOF' || fail "the ${size}x$size icon does not hold"
import re
import sys
import xml.etree.ElementTree as ElementTree

source, png, rgba, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
# A pixel is light from this luma (Rec. 601, 0 to 1) on: the icon's blue and
# red and white are, its tile is not, and neither is the blue that the large
# icon's thin curves blur into at these sizes.
LIGHT = 0.45
# The share of the pixels that have to be light, and how far above the
# others they have to be on average. The large icon scaled down to these
# sizes has under 3 % light pixels.
LIGHT_SHARE = 0.15
CONTRAST = 0.4

SVG = "{http://www.w3.org/2000/svg}"
RECTANGLE = re.compile(r"M(\d+) (\d+)H(\d+)V(\d+)H(\d+)Z")


def fail(message):
    sys.exit(f"{source}: {message}")


# The source: a size x size canvas of paths made of whole-pixel rectangles.
svg = ElementTree.parse(source).getroot()
if svg.tag != SVG + "svg":
    fail("not an SVG document")
for attribute, wanted in (("width", str(size)), ("height", str(size)), ("viewBox", f"0 0 {size} {size}")):
    if svg.get(attribute) != wanted:
        fail(f"its {attribute} is {svg.get(attribute)!r}, not {wanted!r}")
canvas = [[None] * size for _ in range(size)]
for element in svg:
    if element.tag == SVG + "title":
        continue
    if element.tag != SVG + "path":
        fail(f"holds a {element.tag}, where only paths of whole-pixel rectangles are drawn")
    fill, stroke, d = element.get("fill", ""), element.get("stroke"), " ".join(element.get("d", "").split())
    if not re.fullmatch(r"#[0-9a-f]{6}", fill) or stroke != "none":
        fail(f"a path is filled {fill!r} and stroked {stroke!r}, not a colour #rrggbb with no stroke")
    if RECTANGLE.sub("", d).strip():
        fail(f"a path is not only rectangles 'Mx yHx Vy Hx Z' of whole pixels: {d!r}")
    colour = tuple(int(fill[i:i + 2], 16) for i in (1, 3, 5))
    for match in RECTANGLE.finditer(d):
        left, top, right, bottom, back = (int(v) for v in match.groups())
        if back != left or not (0 <= left < right <= size and 0 <= top < bottom <= size):
            fail(f"the rectangle {match.group(0)!r} is not one inside the canvas")
        for y in range(top, bottom):
            for x in range(left, right):
                canvas[y][x] = colour

# The installed icon: exactly those pixels, the rest transparent.
with open(rgba, "rb") as f:
    data = f.read()
if len(data) != size * size * 4:
    sys.exit(f"{png} is not {size}x{size}")
mismatches = []
lumas = []
for y in range(size):
    for x in range(size):
        r, g, b, a = data[(y * size + x) * 4:(y * size + x) * 4 + 4]
        wanted = canvas[y][x]
        if wanted is None:
            if a != 0:
                mismatches.append(f"({x}, {y}) is {r},{g},{b},{a}, not transparent")
            continue
        if a != 255 or max(abs(c - w) for c, w in zip((r, g, b), wanted)) > 1:
            mismatches.append(f"({x}, {y}) is {r},{g},{b},{a}, not {wanted}")
        lumas.append((0.299 * r + 0.587 * g + 0.114 * b) / 255)
if mismatches:
    sys.exit(f"{png} is not the rendering of {source}: {len(mismatches)} pixels differ, among them\n  "
             + "\n  ".join(mismatches[:10]))

light = [v for v in lumas if v >= LIGHT]
dark = [v for v in lumas if v < LIGHT]
share = len(light) / (size * size)
if share < LIGHT_SHARE:
    sys.exit(f"{png} is a dark blob: {share:.1%} of its pixels are light, not {LIGHT_SHARE:.0%}")
contrast = sum(light) / len(light) - sum(dark) / len(dark)
if contrast < CONTRAST:
    sys.exit(f"{png} has too little contrast: its light pixels are {contrast:.2f} above the dark, not {CONTRAST}")
print(f"{png}: the rendering of {source}, {share:.0%} light pixels, {contrast:.2f} above the dark")
EOF
done
echo "small icons: $* checked"
