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

# No test writes into the home folder: the tests run in homes of their own
# (tests/CMakeLists.txt), and so do the fuzzers (scripts/fuzz.sh). What the
# home holds is listed here, once the packages are in and the first build is
# done, and again when the script ends, also when a test fails; whatever
# appeared, changed or went in between fails the run. The checkout and the
# temporary folder, where the tests do write, are left out where they lie
# inside the home.
listings=$(mktemp -d)
home_listing() {
    { find "$HOME" \( -path "$PWD" -o -path "${TMPDIR:-/tmp}" \) -prune -o -printf '%p\t%y %s %T@\n' 2>/dev/null || true; } |
        LC_ALL=C sort
}
check_home() {
    local status=$?
    home_listing >"$listings/after"
    local written
    written=$(awk -F '\t' 'NR == FNR { before[$1] = $2; next }
                           { after[$1] = $2 }
                           END {
                               for (path in after)
                                   if (!(path in before)) print "new      " path
                                   else if (before[path] != after[path]) print "changed  " path
                               for (path in before)
                                   if (!(path in after)) print "gone     " path
                           }' "$listings/before" "$listings/after" | LC_ALL=C sort -b -k2)
    rm -rf "$listings"
    if [[ -n $written ]]; then
        echo "The tests wrote into $HOME:" >&2
        sed 's/^/  /' <<<"$written" >&2
        ((status != 0)) || status=1
    fi
    exit "$status"
}
home_listing >"$listings/before"
trap check_home EXIT

(cd build && ctest --output-on-failure --timeout 900)
scripts/sanitize.sh
scripts/tsan.sh
scripts/fuzz.sh
