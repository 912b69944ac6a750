#!/usr/bin/env bash
# Builds the release tree and runs every benchmark; each prints its ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" release
for bench in "$root"/build/release/bench/bench_*; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench"
done
# The benchmarks of whole roads of programs are scripts.
for bench in "$root"/bench/*.sh; do
    echo "== $(basename "$bench" .sh)"
    bash "$bench"
done
