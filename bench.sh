#!/usr/bin/env bash
# Sets up, builds (optimised) and runs the benchmarks; prints the table. Extra arguments go to
# Google Benchmark (for instance --benchmark_filter=Frame). The benchmarks share the tests' support
# code, so testing is on in this build (also where an older one turned it off); only the benchmark
# target is built.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh --tests
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build-bench --target brackenmoor_bench
./build-bench/bench/brackenmoor_bench "$@" 2>/dev/null
