#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the unit and
# end-to-end suites, the suite again under the sanitizers, and bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libbenchmark-dev)
scripts/deps.sh "${packages[@]}"
scripts/build.sh
(cd build && ctest --output-on-failure --timeout 900)
scripts/sanitize.sh
scripts/fuzz.sh
