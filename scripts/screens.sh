#!/usr/bin/env bash
# Pictures of the user agent's window for a person to look at: installs what
# is missing, builds the release tree and starts the agent in a session of a
# fresh stand-in machine, as the demo does (scripts/session-road.sh); then
# shows its window, chooses each page of its tree in turn and paints the
# window to build/screens/agent-<page>.png, opens the settings report of the
# General page's Options button (build/screens/dialog-options.png), and ends
# the agent with its Quit button. Then, on a machine folder of its own, it
# opens the document settings of a printer of the package's PostScript
# driver and paints each page of the sheet, the core's and the user-interface
# plug-in's, to build/screens/driver-sheet-<n>.png, and the dialogs its pages
# open to build/screens/driver-dialog-<name>.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/session-road.sh"
road_build qvdocprops KQUIPLUG KQRENDER pscore compstui
road_start "$root/build/screens"
shots="$root/build/screens"

ctl() {
    "$road_tree/testbed/winctl" "$road_agent" "$@"
}

# The handle of the agent's top-level window whose text begins so.
window_of() {
    ctl dump | sed -n "s/^\([0-9][0-9]*\) \"[^\"]*\" id=[-0-9]* text=\"$1.*/\1/p" | head -n 1
}

# Waits up to 10 seconds for that window.
await_window() {
    local handle=
    for _ in $(seq 100); do
        handle=$(window_of "$1")
        [ -n "$handle" ] && break
        sleep 0.1
    done
    if [ -z "$handle" ]; then
        echo "screens: no window '$1' came up" >&2
        return 1
    fi
    printf '%s\n' "$handle"
}

sheet=$(await_window "QuorvaneUSR version")
ctl show "@$sheet" 1 >/dev/null
pages=("General:general" "Print options:print-options" "Client options:client-options"
    "Customized options(1):customized-options-1" "Customized options(2):customized-options-2"
    "Trace:trace" "About:about")
for entry in "${pages[@]}"; do
    item=${entry%%:*}
    ctl select SysTreeView32 "$item" >/dev/null
    ctl snapshot "@$sheet" "$shots/agent-${entry##*:}.png" >/dev/null
    echo "  $item: $shots/agent-${entry##*:}.png"
done

ctl select SysTreeView32 General >/dev/null
ctl click '#1024' >/dev/null
options=$(await_window "<<Affichage")
ctl snapshot "@$options" "$shots/dialog-options.png" >/dev/null
echo "  the Options dialog: $shots/dialog-options.png"
# Its OK button, as a command: the dialog's controls share ids with the pages'.
ctl post "@$options" 0x0111 1 0 >/dev/null

road_quit
road_stop

echo "The document settings of a printer of the package's driver:"
QUORVANE_MACHINE_DIR="$shots/driver-machine" "$road_tree/testbed/qvdocprops" "$shots"
