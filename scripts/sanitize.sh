#!/usr/bin/env bash
# Builds the library, the program and the unit tests with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer (clang) into build-asan/ and
# runs the unit suite there, then the end-to-end loads of the program. Any
# sanitizer report ends its test with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

# The "sanitize" preset leaves the benchmarks out: they measure nothing useful
# under the sanitizers.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --parallel "$jobs"

# Qt's libraries keep no frame pointers, so allocation stacks are taken the
# slow way: the leak suppressions (cmake/lsan.supp) match on frames inside Qt.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/cmake/lsan.supp:print_suppressions=0
cd build-asan
ctest --output-on-failure --timeout 900 --parallel "$jobs" --label-exclude '^(e2e|package)$'
# Then the sanitized program itself on a desktop of its own: its loads, let
# run and cancelled at several moments, and its ways out, each run ending
# with the leak check, every report fatal. (The loads under a limit of the
# address space are left to the plain build: the sanitizer's shadow memory
# takes terabytes of it.)
ctest --output-on-failure --timeout 900 --tests-regex '^e2e_(dataload|loadprogress|exit)$'
