#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the unit and
# end-to-end suites, the suite again under the sanitizers, the tests of the
# threaded code under ThreadSanitizer, and bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."

# Benchmarks; the sanitizer and fuzzer builds (clang and its runtime); the
# end-to-end tests (X server, window manager, input, clipboard; ImageMagick,
# for the screenshots, comes with the build's own packages); the desktop-file
# and package checks.
packages=(libbenchmark-dev
          clang libclang-rt-14-dev llvm
          python3 xvfb openbox xdotool xclip x11-utils
          desktop-file-utils appstream dpkg-dev file lintian man-db groff-base python3-debian)
scripts/deps.sh "${packages[@]}"
scripts/build.sh
(cd build && ctest --output-on-failure --timeout 900)
scripts/sanitize.sh
scripts/tsan.sh
scripts/fuzz.sh
