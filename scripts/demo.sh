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
# print request. Then a printer of the package's PostScript driver (the core
# with KQRENDER and KQUIPLUG) on the same port prints a page whose DEVMODE
# chose a watermark, and the PDF at the workstation shows it. Ends the agent
# with its Quit button and stops what it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/session-road.sh"
road_build pscore KQRENDER KQUIPLUG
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

echo
package_printer="Quorvane PostScript"
echo "Adding the package's PostScript driver and the printer '$package_printer' on $road_port..."
driver="$road_out/package-driver"
mkdir -p "$driver"
cp "$road_tree/platform/pscore.so" "$road_tree/drivers/ps/plug-in/render/KQRENDER.so" \
    "$road_tree/drivers/ps/plug-in/inboxui/KQUIPLUG.so" "$road_tree/drivers/ps/plug-in/inboxui/KQUIPLUG.rc.txt" \
    "$root/drivers/ps/plug-in/inboxui/tests/data/QVPLAIN.PPD" "$root/drivers/ps/plug-in/inboxui/tests/data/KQRENDER.INI" \
    "$root/drivers/ps/plug-in/inboxui/tests/data/KQUIPLUG.INI" "$driver/"
road_manage "printer driver 'Quorvane PostScript Driver' successfully added." -ad "Quorvane PostScript Driver" \
    "$(road_winpath "$driver/pscore.so")" "$(road_winpath "$driver/QVPLAIN.PPD")" \
    "$(road_winpath "$driver/pscore.so")" "$(road_winpath "$root/tools/QuorvaneMonMngr/tests/data/qvtest.hlp")" \
    "$(road_winpath "$driver/KQRENDER.so"),$(road_winpath "$driver/KQRENDER.INI"),$(road_winpath "$driver/KQUIPLUG.so"),$(road_winpath "$driver/KQUIPLUG.rc.txt"),$(road_winpath "$driver/KQUIPLUG.INI")"
road_manage "printer '$package_printer' successfully added." -at "$package_printer" "$road_port" \
    "Quorvane PostScript Driver"
echo "Printing a page with the watermark CONFIDENTIEL on '$package_printer'..."
road_as_user "$road_tree/testbed/qvgdiprint" --watermark CONFIDENTIEL "$package_printer" "Rapport trimestriel" \
    "A page of the package's PostScript driver," "its watermark drawn by KQUIPLUG at the page's start."
road_await_prints 2
watermarked=$(ls -t "$road_workstation"/*.pdf | head -n 1)
echo "The PDF that reached the workstation: $watermarked"
# The turned watermark comes out of pdftotext a few letters a line, its
# last one among the page's other lines.
if ! pdftotext "$watermarked" - | tr -d ' \n\f' | grep -q CONFIDENTIE; then
    echo "demo: the watermark is not on the page" >&2
    exit 1
fi
echo "  its text shows the watermark CONFIDENTIEL (pdftotext)"
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$watermarked" "$road_out/workstation-watermark"
echo "  its page: $road_out/workstation-watermark.png"

road_quit
echo "QuorvaneUsr ended on Quit; its log: $road_agent_log"
road_stop
echo "Spooler service stopped, session ended; the monitor's log: $road_out/machine/drive_c/Quorvane/QuorvaneMonLogDir/QuorvaneMon.log"
