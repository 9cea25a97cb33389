#!/usr/bin/env bash
# Runs a validator on a file and fails on any error or warning it reports, also
# on those that desktop-file-validate prints without failing.
# Usage: validate.sh TOOL [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/common.sh"
require "$1"

status=0
output=$("$@" 2>&1) || status=$?
echo "$output"
((status == 0)) || fail "$1 exited with status $status"
! grep -qE '(^|: )(error|warning): ' <<<"$output" || fail "$1 reported errors or warnings"
