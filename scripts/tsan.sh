#!/usr/bin/env bash
# Builds the unit tests whose code runs worker threads (ctest label
# "threaded") and the program with ThreadSanitizer (clang) into build-tsan/
# and runs them there, the program through its end-to-end loads. Any report
# of a data race ends its test with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

# The "tsan" preset leaves the benchmarks out; only the threaded tests are
# built.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel "$jobs" --target threaded_tests tallyscope

# tst_hostilefiles loads each file in a child process that it forks while
# QtTest's watchdog thread runs; the child, which starts the reader's
# threads, has only the thread that forked, so it may go on (die_after_fork).
# The suppressions (cmake/tsan.supp) are for the threads that Qt starts.
export TSAN_OPTIONS=halt_on_error=1:die_after_fork=0:second_deadlock_stack=1:suppressions=$root/cmake/tsan.supp
cd build-tsan
ctest --output-on-failure --timeout 900 --label-regex '^threaded$'
# Then the program itself on a desktop of its own: its loads, let run and
# cancelled at several moments, on the reader's and the index's threads.
ctest --output-on-failure --timeout 900 --tests-regex '^e2e_(dataload|loadprogress)$'
