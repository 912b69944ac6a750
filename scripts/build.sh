#!/usr/bin/env bash
# Configures and builds one tree: "test" (Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer) or "release" (optimised, without the test
# programs: the demo and the benchmarks). The tree lies in build/<tree>;
# targets after the tree's name build only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-test}
shift || true
case "$tree" in
    test) type=Debug; sanitize=ON; tests=ON ;;
    release) type=Release; sanitize=OFF; tests=OFF ;;
    *) echo "usage: $0 [test|release] [target...]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DQV_SANITIZE="$sanitize" -DQV_TESTS="$tests" >/dev/null
cmake --build "$root/build/$tree" --parallel "$(nproc)" ${1:+--target "$@"}
