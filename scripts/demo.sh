#!/usr/bin/env bash
# A sample PostScript job end to end: installs what is missing, builds the
# release tree, starts the network printer stand-in and the print daemon
# QuorvaneD on loopback (ports the system chooses), prints Ghostscript's
# page-alignment job through the daemon with the print-service client, and
# shows where the job arrived: its size and sha256 against the source's, and
# its first page rendered by Ghostscript. Stops what it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

tree="$root/build/release"
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_TESTS=OFF >/dev/null
cmake --build "$tree" --parallel "$(nproc)" --target QuorvaneD qvnetprinter qvprintjob qvregimport

source_job=$(ls /usr/share/ghostscript/*/lib/align.ps 2>/dev/null | head -n 1)
if [ -z "$source_job" ]; then
    echo "demo: Ghostscript's align.ps is missing" >&2
    exit 1
fi

out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out/jobs" "$out/machine"
# A fresh stand-in machine: nothing of the user's own machine folder is touched.
export QUORVANE_MACHINE_DIR="$out/machine"

pids=()
cleanup() {
    exec 7>&- || true
    exec 8>&- || true
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT INT TERM

# Each program reads its standard input from a pipe that this script holds:
# the printer ends when it closes, the daemon on the space key written to it.
mkfifo "$out/printer.in" "$out/daemon.in"
"$tree/testbed/qvnetprinter" --dir "$out/jobs" --port 0 --gs <"$out/printer.in" >"$out/printer.log" 2>&1 &
pids+=($!)
exec 7>"$out/printer.in"

# Waits for a line of the log that matches, up to 30 seconds.
await() {
    local log=$1 pattern=$2
    for _ in $(seq 300); do
        if grep -qE "$pattern" "$log" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "demo: '$pattern' did not come in $log" >&2
    cat "$log" >&2
    return 1
}

await "$out/printer.log" '^port [0-9]+'
printer_port=$(sed -nE 's/^port ([0-9]+)$/\1/p' "$out/printer.log" | head -n 1)

# The daemon opens no printer on its own host unless the site lists it: the
# printer stand-in listens on loopback, so it gets its entry.
cat >"$out/daemon-settings.reg" <<SETTINGS
REGEDIT4
[HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane\\QuorvaneD]
"AllowedPrinters"="127.0.0.1:$printer_port"
SETTINGS
"$tree/testbed/qvregimport" "$out/daemon-settings.reg"

"$tree/daemon/QuorvaneD" -port 0 <"$out/daemon.in" >"$out/daemon.log" 2>&1 &
pids+=($!)
exec 8>"$out/daemon.in"
await "$out/daemon.log" "Now listening on '[^']*:[0-9]+'"
daemon_port=$(sed -nE "s/.*Now listening on '[^']*:([0-9]+)'.*/\1/p" "$out/daemon.log" | head -n 1)
echo "Network printer stand-in on 127.0.0.1:$printer_port, QuorvaneD on 127.0.0.1:$daemon_port"

echo "Printing $source_job through QuorvaneD..."
"$tree/testbed/qvprintjob" "127.0.0.1:$daemon_port" "127.0.0.1:$printer_port" "$source_job"

await "$out/printer.log" '^rendered 1 '
job=$(sed -nE 's/^job 1 [0-9]+ (.*)$/\1/p' "$out/printer.log")
echo
echo "The job arrived at the printer as $job"
printf '  %-8s %10s bytes  sha256 %s\n' "source" "$(stat -c %s "$source_job")" "$(sha256sum "$source_job" | cut -d' ' -f1)"
printf '  %-8s %10s bytes  sha256 %s\n' "printed" "$(stat -c %s "$job")" "$(sha256sum "$job" | cut -d' ' -f1)"
if cmp -s "$source_job" "$job"; then
    echo "  byte-exact: yes"
else
    echo "  byte-exact: NO" >&2
    exit 1
fi
page=$(ls "$out"/jobs/job-1-page1.png 2>/dev/null || true)
if [ -n "$page" ]; then
    echo "  first page rendered by Ghostscript: $page"
else
    echo "demo: Ghostscript rendered no page" >&2
    exit 1
fi

printf ' ' >&8
await "$out/daemon.log" 'Service stopped\.'
echo "QuorvaneD stopped; its log: $out/daemon.log"
