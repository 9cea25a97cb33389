#!/usr/bin/env bash
# Installs what is missing, builds and starts Tallyscope.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh tallyscope
exec build/tallyscope "$@"
