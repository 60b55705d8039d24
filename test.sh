#!/usr/bin/env bash
# Installs what is missing, builds the debug configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/bootstrap.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
# The browser build (Emscripten), which the browser tests open.
cmake --preset web >/dev/null
cmake --build --preset web
cd build/debug
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
ctest --output-on-failure -j "$(nproc)" "$@"
