#!/usr/bin/env bash
# A sample PostScript job end to end along the whole Windows road: installs
# what is missing, builds the release tree and, on a fresh stand-in machine,
# starts the network printer stand-in and the print daemon QuorvaneD on
# loopback (ports the system chooses) and the spooler's host as the "Spooler"
# service; sets up the product's monitor, a QuorvaneD port and a printer on it
# with the monitor manager, and prints Ghostscript's page-alignment job with
# the copy program: spooler, QuorvaneMon, print protocol, daemon, printer.
# Shows where the job arrived: its size and sha256 against the source's, its
# first page rendered by Ghostscript and the monitor's statistics line for
# it. Stops what it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# The spooler service, the monitor and its driver, the monitor manager, the
# waits and the Windows form of host paths are those of the session road.
source "$root/scripts/session-road.sh"

tree="$root/build/release"
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_TESTS=OFF >/dev/null
# WTSAPI32 is the system's own session library, on every machine.
cmake --build "$tree" --parallel "$(nproc)" --target QuorvaneD qvnetprinter qvregimport qvservice QvSpooler \
    QuorvaneMon QuorvaneMonMngr QuorvaneCopy WTSAPI32

source_job=$(ls /usr/share/ghostscript/*/lib/align.ps 2>/dev/null | head -n 1)
if [ -z "$source_job" ]; then
    echo "demo: Ghostscript's align.ps is missing" >&2
    exit 1
fi

out="$root/build/demo-daemon"
road_out=$out
rm -rf "$out"
mkdir -p "$out/jobs" "$out/machine"
# A fresh stand-in machine: nothing of the user's own machine folder is touched.
export QUORVANE_MACHINE_DIR="$out/machine"
# A 64-bit server's: the monitor manager installs drivers for "Windows x64".
export PROCESSOR_ARCHITECTURE=AMD64
# The spooler's host loads "QuorvaneMon.dll" as the QuorvaneMon.so built here.
export QUORVANE_LIB_PATH="$tree/monitor"

pids=()
cleanup() {
    exec 7>&- || true
    exec 8>&- || true
    # The spooler's host is the service manager's child, not this script's.
    if [ -n "$road_spooler_started" ]; then
        "$tree/testbed/qvservice" stop Spooler || true
    fi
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

road_await "$out/printer.log" '^port [0-9]+'
printer_port=$(sed -nE 's/^port ([0-9]+)$/\1/p' "$out/printer.log" | head -n 1)

# The daemon opens no printer on its own host unless the site lists it: the
# printer stand-in listens on loopback, so it gets its entry. The product is
# installed in C:\Quorvane of the machine, so the monitor's log folder (and
# its statistics) is the fresh machine's, not one beside the build's programs.
cat >"$out/site-settings.reg" <<SETTINGS
REGEDIT4
[HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane]
"QuorvaneInstallDir"="C:\\\\Quorvane"
[HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane\\QuorvaneD]
"AllowedPrinters"="127.0.0.1:$printer_port"
SETTINGS
"$tree/testbed/qvregimport" "$out/site-settings.reg"

"$tree/daemon/QuorvaneD" -port 0 <"$out/daemon.in" >"$out/daemon.log" 2>&1 &
pids+=($!)
exec 8>"$out/daemon.in"
road_await "$out/daemon.log" "Now listening on '[^']*:[0-9]+'"
daemon_port=$(sed -nE "s/.*Now listening on '[^']*:([0-9]+)'.*/\1/p" "$out/daemon.log" | head -n 1)
echo "Network printer stand-in on 127.0.0.1:$printer_port, QuorvaneD on 127.0.0.1:$daemon_port"

road_start_spooler

printer="Quorvane Demo"
port=QuorvanePortShare
echo "Setting up the monitor, a QuorvaneD port and the printer '$printer'..."
road_install_monitor
# The one command that makes a QuorvaneD port; it knows no remote host, so
# the port's configuration gets the daemon and the network printer behind it.
road_manage "Port '$port' created." -aps 1
cat >"$out/port-settings.reg" <<SETTINGS
REGEDIT4
[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports\\$port]
"Description"="Demo: QuorvaneD to the network printer stand-in"
"NetPrinting"=dword:00000001
"RemoteHost"="127.0.0.1:$daemon_port"
"RemotePrinter"="127.0.0.1:$printer_port"
SETTINGS
"$tree/testbed/qvregimport" "$out/port-settings.reg"
road_manage "printer '$printer' successfully added." -at "$printer" "$port" "Quorvane Test Driver"

echo "Printing $source_job on '$printer'..."
"$tree/tools/QuorvaneCopy/QuorvaneCopy" "$(road_winpath "$source_job")" "$printer"

road_await "$out/printer.log" '^rendered 1 '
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

# The monitor writes the job's line once the job has ended in the spooler,
# into the month's statistics file of its log folder.
log_dir="$out/machine/drive_c/Quorvane/QuorvaneMonLogDir"
statistics=
for _ in $(seq 300); do
    statistics=$(grep -lF ";$port;QuorvaneD;" "$log_dir"/QuorvaneMon.stat* 2>/dev/null | head -n 1 || true)
    if [ -n "$statistics" ]; then
        break
    fi
    sleep 0.1
done
if [ -z "$statistics" ]; then
    echo "demo: the monitor wrote no statistics line for the job in $log_dir" >&2
    exit 1
fi
echo "The monitor's statistics for the job ($statistics):"
head -n 1 "$statistics" | sed 's/^/  /'
grep -F ";$port;QuorvaneD;" "$statistics" | sed 's/^/  /'

printf ' ' >&8
road_await "$out/daemon.log" 'Service stopped\.'
echo "QuorvaneD stopped; its log: $out/daemon.log"
"$tree/testbed/qvservice" stop Spooler
road_spooler_started=
echo "Spooler service stopped; the monitor's log: $log_dir/QuorvaneMon.log"
