#!/usr/bin/env bash
# Builds the Debian package and runs lintian on it with every level of tag
# shown. Any error or warning fails, and so does any informational, pedantic or
# experimental tag that is not in the allow-list below, as does a line of
# lintian's output that is not a tag at all.
# Usage: lintian.sh CPACK_CONFIG WORK_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
config=$1 work=$2
require cpack lintian

# Tags below warning level that the package may carry, each with the reason it
# is left.
allowed=(
    # The program is built with _FORTIFY_SOURCE, and its one fortifiable call,
    # the pread of the reader's counting pass, reads into a buffer whose size
    # the compiler knows and proves the length within, so it takes the plain
    # call: the case this tag names as "fully validated at compile-time".
    hardening-no-fortify-functions
)

rm -rf "$work"
mkdir -p "$work"
make_deb "$config" "$work"

# Lintian's own status then tells only whether it could check the package.
status=0
lintian --display-info --pedantic --display-experimental --fail-on none --no-tag-display-limit \
    "$deb" >"$work/lintian.out" 2>"$work/lintian.err" || status=$?
cat "$work/lintian.out"
((status == 0)) || fail "lintian ended with status $status:"$'\n'"$(cat "$work/lintian.err")"

problems=()
while IFS= read -r line; do
    if [[ ! $line =~ ^([EWIPX]):\ [^:]+:\ ([a-z0-9][a-z0-9.+-]*) ]]; then
        problems+=("not a tag: $line")
        continue
    fi
    level=${BASH_REMATCH[1]} tag=${BASH_REMATCH[2]}
    if [[ $level == [EW] ]] || [[ " ${allowed[*]} " != *" $tag "* ]]; then
        problems+=("$line")
    fi
done <"$work/lintian.out"
((${#problems[@]} == 0)) || fail "lintian reports:"$'\n'"$(printf '%s\n' "${problems[@]}")"
echo "lintian: $deb is clean"
