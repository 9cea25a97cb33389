#!/usr/bin/env bash
# Makes the README's pictures from a real run: builds the program, starts it on
# an X server of its own (Xvfb, with openbox) and drives it with the mouse and
# keys as the end-to-end tests do, writing docs/screenshots/*.png. The point
# set is the sample examples/rose.csv, loaded where it lies.
# TALLYSCOPE=path/to/tallyscope takes that binary instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh python3 xvfb openbox xdotool xclip x11-utils imagemagick
binary=${TALLYSCOPE:-}
if [[ -z $binary ]]; then
    scripts/build.sh tallyscope
    binary=build/tallyscope
fi
python3 -B tests/e2e/screenshots.py "$binary" docs/screenshots
