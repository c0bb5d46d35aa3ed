#!/usr/bin/env bash
# Sets up, builds and starts Orvanta, optionally on a folder or a picture.
# Usage: scripts/run.sh [folder-or-picture]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DORVANTA_TESTS=OFF -DORVANTA_BENCH=OFF >&2
exec build/src/orvanta "$@"
