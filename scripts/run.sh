#!/usr/bin/env bash
# Sets up, builds and starts Orvanta, optionally on a folder or a picture.
# Usage: scripts/run.sh [folder-or-picture]
set -euo pipefail
cd "$(dirname "$0")/.."
# Every option this build relies on is stated, as scripts/test.sh states its own:
# options stay in build/'s cache, and neither command may inherit the other's.
scripts/setup.sh build -DORVANTA_TESTS=OFF -DORVANTA_BENCH=OFF -DORVANTA_SANITIZE=OFF \
  -DORVANTA_FUZZ=OFF >&2
exec build/src/orvanta "$@"
