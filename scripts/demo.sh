#!/usr/bin/env bash
# A sample print job along the session road, end to end: installs what is
# missing, builds the release tree and, on a fresh stand-in machine, opens the
# remote-desktop session 2 of the user "alice" with the workstation's client
# program behind its virtual channels, starts the spooler's host as the
# "Spooler" service, installs the product's monitor, a session port and a
# printer on it with the monitor manager, and starts the user agent
# QuorvaneUsr in the session (scripts/session-road.sh). An application of the
# session prints a page through GDI: spooler, QuorvaneMon, the hand-over on
# loopback, the agent, its Ghostscript conversion to PDF, the put of the PDF
# and the print request over the channel "QORPRT". Shows the PDF that reached
# the workstation (its first page as a PNG) and the client's journal of the
# print request, ends the agent with its Quit button, and stops what it
# started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/session-road.sh"
road_build
road_start "$root/build/demo"

echo "Printing a page through GDI on '$road_printer' in session $road_session..."
road_as_user "$road_tree/testbed/qvgdiprint" "$road_printer" "Quorvane session road" \
    "Printed by an application of the user's session," \
    "handed by the port monitor to the user agent," \
    "converted to PDF by Ghostscript" \
    "and printed on the user's workstation."
road_await_prints 1

pdf=$(ls "$road_workstation"/*.pdf 2>/dev/null | head -n 1 || true)
if [ -z "$pdf" ]; then
    echo "demo: no PDF reached the workstation" >&2
    exit 1
fi
echo
echo "The PDF that reached the workstation: $pdf"
pdfinfo "$pdf" | grep -E '^(Creator|Producer|Pages|Page size):' | sed 's/^/  /'
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$pdf" "$road_out/workstation-page1"
echo "  its first page: $road_out/workstation-page1.png"
echo "The workstation client's journal:"
sed 's/^/  /' "$road_workstation/journal.txt"

road_quit
echo "QuorvaneUsr ended on Quit; its log: $road_agent_log"
road_stop
echo "Spooler service stopped, session ended; the monitor's log: $road_out/machine/drive_c/Quorvane/QuorvaneMonLogDir/QuorvaneMon.log"
