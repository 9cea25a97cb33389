#!/usr/bin/env bash
# Builds the Debian package with cpack, checks its control fields and its
# contents, unpacks it into a scratch root and starts the program from there:
# it has to come up and keep running without a word on stderr until it is
# sent SIGTERM.
# Usage: package.sh CPACK_CONFIG WORK_DIR VERSION EXPECTED_PATH...
set -euo pipefail
source "$(dirname "$0")/common.sh"
config=$1 work=$2 version=$3
shift 3
require cpack dpkg-deb dpkg-shlibdeps file

# The program's Qt libraries, which the shared-library scan has to find.
qt_packages=(libqt5core5a libqt5gui5 libqt5widgets5)
# How long the program has to stay up, in tenths of a second.
settle_ticks=20
# What the offscreen platform itself prints when the window asks for things it
# has no windowing system for; any other line on stderr is the program's.
platform_notice='^This plugin does not support propagateSizeHints\(\)$'

rm -rf "$work"
mkdir -p "$work"
make_deb "$config" "$work"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == tallyscope ]] || fail "package name is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "package version is '$(field Version)', not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture is '$(field Architecture)'"
for name in Maintainer Section Homepage Description; do
    [[ -n $(field $name) ]] || fail "the package has no $name"
done

# Every dependency has to name a package, and the Qt ones have to be there. On
# the machine that built the package each one is installed in a version that
# satisfies it, or the scan named something other than what the program uses.
depends=$(field Depends)
for package in "${qt_packages[@]}"; do
    [[ ,$depends, =~ [,|][[:space:]]*$package[[:space:]]*[\(,|] ]] ||
        fail "Depends lacks $package: $depends"
done
satisfied() {
    local name=$1 relation=$2 wanted=$3 installed
    installed=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null) || return 1
    [[ $installed == "install ok installed "* ]] || return 1
    [[ -z $relation ]] || dpkg --compare-versions "${installed##* }" "$relation" "$wanted"
}
IFS=, read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    IFS='|' read -ra alternatives <<<"$clause"
    ok=false
    for alternative in "${alternatives[@]}"; do
        [[ $alternative =~ ^[[:space:]]*([a-z0-9][a-z0-9.+-]*)[[:space:]]*(\(([<>=]+)[[:space:]]*([^\)]+)\))?[[:space:]]*$ ]] ||
            fail "cannot read the dependency '$alternative'"
        if satisfied "${BASH_REMATCH[1]}" "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}"; then
            ok=true
            break
        fi
    done
    $ok || fail "no installed package satisfies the dependency '$clause'"
done

root=$work/root
dpkg-deb --extract "$deb" "$root"
expect_files "$root" "${@/#/usr/}"

# The program runs against the system's Qt from the unpacked tree. Its home and
# XDG directories are in the work directory, so that font caches and the like
# stay out of the real home.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config \
    XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime \
    "$root/usr/bin/tallyscope" >"$work/stdout" 2>"$work/stderr" &
pid=$!
quiet_so_far() {
    ! grep -qvE "$platform_notice" "$work/stderr" || fail "the program wrote to stderr:"$'\n'"$(cat "$work/stderr")"
}
trap 'kill -KILL $pid 2>/dev/null || true' EXIT
for ((tick = 0; tick < settle_ticks; ++tick)); do
    sleep 0.1
    kill -0 $pid 2>/dev/null || {
        status=0
        wait $pid || status=$?
        fail "the program ended with status $status after $tick ticks:"$'\n'"$(cat "$work/stderr")"
    }
    quiet_so_far
done
kill -TERM $pid
status=0
wait $pid || status=$?
trap - EXIT
((status == 128 + 15)) || fail "the program ended with status $status on SIGTERM"
quiet_so_far
echo "package $deb: fields, dependencies, contents and start-up checked"
