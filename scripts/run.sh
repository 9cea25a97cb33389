#!/usr/bin/env bash
# Installs what is missing, builds Tallyscope with the icons and documents
# that an install or a package takes, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh runtime
exec build/tallyscope "$@"
