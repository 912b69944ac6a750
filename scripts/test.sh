#!/usr/bin/env bash
# Installs what is missing, builds the test tree and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" test
cd "$root/build/test"
exec ctest --output-on-failure --parallel "$(nproc)" "$@"
