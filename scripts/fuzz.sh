#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build/fuzz and runs each
# for the given seconds (20 by default) on a copy of its seed corpus, as many
# at once as there are cores; naming targets runs only those. A crash, a
# sanitizer report, a leak, an input that takes over 10 seconds or memory
# running out is a finding: the script names the target, prints the report and
# the input in Base64, keeps both in build/fuzz/findings/<target>/, and fails.
#
# QV_FUZZ_OPTIMISE=0 builds the targets unoptimised, for short runs (CI).
#
# usage: fuzz.sh [seconds-per-target] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
bash "$root/scripts/install-deps.sh"

tree="$root/build/fuzz"
started=$SECONDS
CC=clang CXX=clang++ cmake -S "$root" -B "$tree" -G Ninja -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_SANITIZE=OFF \
    -DQV_FUZZ_OPTIMISE="${QV_FUZZ_OPTIMISE:-1}" -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$tree" --parallel "$(nproc)" --target qv_fuzz_targets
built=$SECONDS

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for options in "$tree"/fuzz/*_fuzz.options; do
        targets+=("$(basename "$options" .options)")
    done
fi

# The targets write a file or a registry database for every input: on a
# memory file system where there is one with room, as a disk makes them many
# times slower.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 262144 ]; then
    base=/dev/shm
fi
scratch=$(mktemp -d "$base/qvfuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
findings="$tree/findings"
rm -rf "$findings"

run() {
    local name=$1 work="$scratch/$1" options=""
    mkdir -p "$work/corpus" "$work/tmp" "$findings/$name"
    # The committed seeds stay as they are: what the run adds goes to the copy.
    cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
    read -r options <"$tree/fuzz/$name.options" || true
    local status=0
    # A machine folder of its own, also for what the platform makes as it
    # loads; the C locale, as the host's would be loaded anew for every
    # formatted date.
    # shellcheck disable=SC2086
    TMPDIR="$work/tmp" QUORVANE_MACHINE_DIR="$work/machine-at-load" LC_ALL=C \
        UBSAN_OPTIONS=print_stacktrace=1 \
        "$tree/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$name/" $options "$work/corpus" >"$work/log" 2>&1 || status=$?
    cp "$work/log" "$findings/$name/log"
    echo "$status" >"$work/status"
}

jobs=$(nproc)
for name in "${targets[@]}"; do
    if [ ! -x "$tree/fuzz/$name" ] || [ ! -d "$root/fuzz/corpus/$name" ]; then
        echo "fuzz: no target $name" >&2
        exit 2
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run "$name" &
done
wait

failed=0
printf '%-28s %12s  %s\n' target runs result
for name in "${targets[@]}"; do
    work="$scratch/$name"
    runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$work/log" | tail -n 1)
    status=$(cat "$work/status")
    if [ "$status" -eq 0 ]; then
        printf '%-28s %12s  %s\n' "$name" "${runs:-?}" ok
        continue
    fi
    failed=1
    printf '%-28s %12s  %s\n' "$name" "${runs:-?}" "FINDING (exit $status)"
done
for name in "${targets[@]}"; do
    work="$scratch/$name"
    [ "$(cat "$work/status")" -eq 0 ] && continue
    echo
    echo "== $name: $findings/$name/log"
    grep -E '^(==[0-9]+==|SUMMARY|ERROR|.*runtime error|    #[0-9] )' "$work/log" | head -n 24 || true
    for input in "$findings/$name"/*-*; do
        [ -f "$input" ] || continue
        echo "-- input $input ($(stat -c %s "$input") bytes), Base64 of its first 4096:"
        head -c 4096 "$input" | base64 -w 100
    done
done
echo "times: build $((built - started)) s, fuzzing $((SECONDS - built)) s"
exit $failed
