#!/usr/bin/env bash
# Installs what is missing, checks that includes keep to the layers and that no
# macro renames a Windows name to its A or W form, builds the test tree and
# runs every test program, then prints how long each step took.
#
# Measured on a fresh clone, 2 cores (taskset -c 0,1): see the README's test
# section for the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
bash "$root/scripts/install-deps.sh"
installed=$SECONDS
python3 "$root/scripts/check-layers.py" "$root"
python3 "$root/scripts/check-aliases.py" "$root"
bash "$root/scripts/build.sh" test
built=$SECONDS
cd "$root/build/test"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
echo "times: install $((installed - started)) s, build $((built - installed)) s, tests $((SECONDS - built)) s"
exit $status
