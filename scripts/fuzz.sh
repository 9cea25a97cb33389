#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with the sanitizers) into build-fuzz/
# and runs each one for a bounded time with a fixed seed, starting from a
# scratch copy of its seed corpus in fuzz/corpus/; the repository is never
# written to. A crash, a leak, a sanitizer report, a failed check or an input
# slower than the time-out fails the script; the offending input is kept in
# build-fuzz/artifacts/. Prints how many inputs each target ran.
#
#   FUZZ_SECONDS  run time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_csvreader fuzz_console fuzz_canvas fuzz_pointsets)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs" --target "${targets[@]}"

# Input length per target: a CSV file of up to 256 KiB, past the 64 KiB of
# whole lines where the reader hands its batches to its threads (the target
# also reads each input with that threshold lowered to a few bytes); a few
# dozen console lines; a few dozen
# canvas events, each of which redraws the whole scene; a point set's pattern
# and a dozen views.
max_len() {
    case $1 in
        fuzz_csvreader) echo 262144 ;;
        fuzz_console) echo 1024 ;;
        fuzz_canvas) echo 512 ;;
        fuzz_pointsets) echo 512 ;;
    esac
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$root/build-fuzz/artifacts
mkdir -p "$artifacts"

# The fuzzers, two of which start the toolkit, run in a home of their own in
# the scratch folder, with the XDG folders inside it, so that nothing they
# write lands in the user's home.
home=$scratch/home
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share"
mkdir -m 700 "$scratch/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
       XDG_RUNTIME_DIR=$scratch/runtime

# The application is never torn down here, so of the leak suppressions only
# fontconfig's apply, and they hold with the fast, short allocation stacks.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/cmake/lsan.supp:print_suppressions=0

failed=()
summary=()
for target in "${targets[@]}"; do
    corpus=$scratch/$target
    mkdir -p "$corpus"
    cp fuzz/corpus/"$target"/* "$corpus"/
    log=$scratch/$target.log
    echo "Fuzzing $target for ${seconds}s"
    if ! build-fuzz/fuzz/"$target" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -len_control=0 \
            -max_len="$(max_len "$target")" -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
            "$corpus" >"$log" 2>&1; then
        tail -n 80 "$log"
        failed+=("$target")
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
    summary+=("$(printf '%-16s %10s executions' "$target" "${runs:-?}")")
done

echo "Fuzz runs (${seconds}s each, seed 1):"
printf '  %s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
    echo "Fuzzing failed: ${failed[*]} (inputs in $artifacts)" >&2
    exit 1
fi
