#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
./tools/bootstrap.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/vornglade "$@"
