# Shared by the packaging checks. A missing tool skips a check on a developer's
# machine (77 is the skip code the checks are registered with) but fails it in
# CI, where scripts/test.sh has installed every tool.
require() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null && continue
        echo "$tool not found (scripts/test.sh installs it)" >&2
        [[ ${CI:-} == true ]] && exit 1
        exit 77
    done
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Fails unless the regular files under a root, relative to it, are exactly the
# expected paths.
expect_files() {
    local root=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(cd "$root" && find . -type f -printf '%P\n' | sort)
    [[ $actual == "$expected" ]] ||
        fail "files under $root differ from the expected layout:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
}

# Builds the Debian package with cpack from a CPack configuration into a work
# directory of its own and sets deb to the one package made.
make_deb() {
    local config=$1 work=$2 debs
    cpack --config "$config" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
        fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
    debs=("$work"/cpack/*.deb)
    ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
    deb=${debs[0]}
}
