#!/usr/bin/env bash
# Installs what is missing, builds the debug configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/bootstrap.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
cd build/debug
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
ctest --output-on-failure -j "$(nproc)" "$@"
