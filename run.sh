#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
./tools/bootstrap.sh
cmake --preset release >/dev/null
# The game and its generated resources only; ./test.sh builds the tests and benchmarks.
cmake --build --preset release --target vornglade
exec ./build/release/vornglade "$@"
