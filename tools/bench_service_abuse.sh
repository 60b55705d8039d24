#!/usr/bin/env bash
# Guest sessions and heartbeats per second of 100 loopback clients, calm and
# beside a hostile flood from one other address, side by side in one run.
# Builds the release benchmark (and the service) when needed.
#   tools/bench_service_abuse.sh [build preset, default release]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
[[ -d "build/$preset" ]] || cmake --preset "$preset"
cmake --build --preset "$preset" --target vornglade_bench vornglade-service
"build/$preset/bench/vornglade_bench" --benchmark_filter=ServiceAbuse --benchmark_counters_tabular=true
