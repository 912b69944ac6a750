#!/usr/bin/env bash
# Configures and builds one tree: "test" (Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer) or "release". The tree lies in build/<tree>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-test}
case "$tree" in
    test) type=Debug; sanitize=ON ;;
    release) type=Release; sanitize=OFF ;;
    *) echo "usage: $0 [test|release]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DQV_SANITIZE="$sanitize" >/dev/null
cmake --build "$root/build/$tree" --parallel "$(nproc)"
