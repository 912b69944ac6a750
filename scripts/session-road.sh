# The session road of a print job on a fresh stand-in machine, for the demo
# and the user agent's benchmark; sourced, with root set to the source tree.
#
# road_start <out folder> sets up, in that folder's machine, the remote-desktop
# session $road_session of "alice" with the workstation's client program behind
# its virtual channels (work directory $road_workstation), the spooler's host
# as the "Spooler" service, the product's monitor with a session port and the
# printer $road_printer on it, and the user agent QuorvaneUsr in the session
# (process $road_agent, log $road_agent_log). road_as_user runs a program in
# the session as its user; road_await_prints waits for the client's print
# requests; road_quit ends the agent with its Quit button; road_stop (also
# the exit trap) stops everything that was started.

road_tree="$root/build/release"
road_session=2
road_user=alice
road_printer="Quorvane Session"
road_port=QuorvanePortShare
# The session's kind: ica (Citrix) or rdp (Microsoft).
road_protocol=ica

road_build() {
    bash "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$road_tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_TESTS=OFF >/dev/null
    cmake --build "$road_tree" --parallel "$(nproc)" --target QvSpooler QuorvaneMon QuorvaneMonMngr QuorvaneUsr \
        QuorvaneCopy qvworkstation qvsession qvgdiprint qvregimport qvservice winctl WTSAPI32 WFAPI64 \
        MAPI32 qvgdidraw qvinethttp "$@"
}

road_winpath() {
    printf 'Z:%s' "${1//\//\\}"
}

# Waits for a line of the file that matches, up to 60 seconds.
road_await() {
    local file=$1 pattern=$2
    for _ in $(seq 600); do
        if grep -qE "$pattern" "$file" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "session road: '$pattern' did not come in $file" >&2
    tail -n 40 "$file" >&2 2>/dev/null || true
    return 1
}

road_as_user() {
    QUORVANE_SESSION=$road_session QUORVANE_USER=$road_user "$@"
}

road_pids=()
road_agent=
road_spooler_started=
road_session_open=
road_stop() {
    exec 7>&- || true
    if [ -n "$road_agent" ] && kill -0 "$road_agent" 2>/dev/null; then
        kill "$road_agent" 2>/dev/null || true
        wait "$road_agent" 2>/dev/null || true
    fi
    road_agent=
    if [ -n "$road_spooler_started" ]; then
        "$road_tree/testbed/qvservice" stop Spooler >/dev/null || true
    fi
    road_spooler_started=
    for pid in "${road_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    road_pids=()
    if [ -n "$road_session_open" ]; then
        "$road_tree/testbed/qvsession" end "$road_session" >/dev/null || true
    fi
    road_session_open=
}

# Runs one command of the monitor manager, which says how each went only in
# its output: the road stops unless the line of success is there.
road_manage() {
    local expected=$1
    shift
    local output
    output=$("$road_tree/tools/QuorvaneMonMngr/QuorvaneMonMngr" "$@" 2>&1 | tr -d '\r') || true
    printf '%s\n' "$output" >>"$road_out/monmngr.log"
    if ! grep -qF "$expected" <<<"$output"; then
        echo "session road: QuorvaneMonMngr $* did not say \"$expected\":" >&2
        printf '%s\n' "$output" >&2
        return 1
    fi
    echo "  QuorvaneMonMngr $1: $expected"
}

# Every program of the machine that prints talks to this host once the
# service exists; its output goes to its own log, not to the terminal.
road_start_spooler() {
    "$road_tree/testbed/qvservice" create Spooler "$road_tree/platform/QvSpooler"
    road_spooler_started=yes
    "$road_tree/testbed/qvservice" start Spooler >"$road_out/spooler.log" 2>&1
    echo "Spooler service started (the spooler's host QvSpooler)"
}

# The product's monitor and the test driver that the road's printers use.
road_install_monitor() {
    local driver_data="$root/tools/QuorvaneMonMngr/tests/data"
    road_manage "monitor 'Quorvane Monitor' successfully installed." -am
    road_manage "printer driver 'Quorvane Test Driver' successfully added." -ad "Quorvane Test Driver" \
        "$(road_winpath "$driver_data/qvtest.dll")" "$(road_winpath "$driver_data/qvtest.ppd")" \
        "$(road_winpath "$driver_data/qvtestui.dll")" "$(road_winpath "$driver_data/qvtest.hlp")" \
        "$(road_winpath "$driver_data/dep1.dat"),$(road_winpath "$driver_data/dep2.dat")"
}

road_start() {
    road_out=$1
    road_workstation="$road_out/workstation"
    rm -rf "$road_out"
    mkdir -p "$road_out/machine" "$road_workstation"
    trap road_stop EXIT INT TERM
    # A fresh stand-in machine: nothing of the user's own machine folder is touched.
    export QUORVANE_MACHINE_DIR="$road_out/machine"
    export PROCESSOR_ARCHITECTURE=AMD64
    # The monitor, the session libraries and Simple MAPI are loaded by name.
    # The Microsoft session library is the system's own; of the other
    # products' the machine has only the one of the session's kind, as a
    # server of that kind has, and Simple MAPI.
    mkdir -p "$road_out/products"
    ln -s "$road_tree/lib/MAPI32.so" "$road_out/products/"
    if [ "$road_protocol" = ica ]; then
        ln -s "$road_tree/lib/WFAPI64.so" "$road_out/products/"
    fi
    export QUORVANE_LIB_PATH="$road_tree/monitor:$road_out/products"

    # The agents listen on the base port plus their session id: a base whose
    # port for this session is free now.
    local base
    base=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1] - '"$road_session"')')
    # The product lives in C:\Quorvane of the machine, with the Ghostscript
    # folder whose converter batch calls the host's Ghostscript.
    mkdir -p "$road_out/machine/drive_c/Quorvane/GS/lib"
    cp "$root/usr/gs/lib/ps2pdf14.bat" "$road_out/machine/drive_c/Quorvane/GS/lib/"
    cat >"$road_out/site-settings.reg" <<SETTINGS
REGEDIT4
[HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane]
"QuorvaneInstallDir"="C:\\\\Quorvane"
"QuorvanePortMonUsrBase"=dword:$(printf '%08x' "$base")
[HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane\\QuorvaneThin]
"GSPath"="C:\\\\Quorvane\\\\GS"
SETTINGS
    "$road_tree/testbed/qvregimport" "$road_out/site-settings.reg"

    "$road_tree/testbed/qvsession" create "$road_session" "$road_user" --protocol "$road_protocol" \
        --client-name WKS-ALICE --client-address 127.0.0.1 --client-product 1
    road_session_open=yes
    mkfifo "$road_out/workstation.in"
    "$road_tree/testbed/qvworkstation" --session "$road_session" --dir "$road_workstation" \
        <"$road_out/workstation.in" >"$road_out/workstation.log" 2>&1 &
    road_pids+=($!)
    exec 7>"$road_out/workstation.in"
    road_await "$road_out/workstation.log" '^ready'
    echo "Session $road_session of '$road_user' open, its workstation client serving the channels"

    road_start_spooler
    echo "Setting up the monitor, a session port and the printer '$road_printer'..."
    road_install_monitor
    road_manage "Port '$road_port' created." -aps 1
    # The port becomes one of the session type: its jobs go to the agent of
    # the job's session, which delivers them to that session's workstation.
    cat >"$road_out/port-settings.reg" <<SETTINGS
REGEDIT4
[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports\\$road_port]
"Description"="The user agent of the job's session"
"PortType"=dword:00000001
SETTINGS
    "$road_tree/testbed/qvregimport" "$road_out/port-settings.reg"
    road_manage "printer '$road_printer' successfully added." -at "$road_printer" "$road_port" "Quorvane Test Driver"

    # The agent as the session's logon script starts it: in the session, as
    # its user, its window hidden.
    QUORVANE_SESSION=$road_session QUORVANE_USER=$road_user "$road_tree/usr/QuorvaneUsr" -hidden \
        >"$road_out/agent.out" 2>&1 &
    road_agent=$!
    road_agent_log=
    for _ in $(seq 300); do
        road_agent_log=$(find "$road_out/machine" -name 'QuorvaneUsr-*.log' 2>/dev/null | head -n 1)
        [ -n "$road_agent_log" ] && break
        sleep 0.1
    done
    if [ -z "$road_agent_log" ]; then
        echo "session road: the agent wrote no log" >&2
        cat "$road_out/agent.out" >&2
        return 1
    fi
    road_await "$road_agent_log" "Now listening on '127.0.0.1:[0-9]+'"
    echo "QuorvaneUsr started in session $road_session (process $road_agent); its log: $road_agent_log"
}

# Waits until the client's journal holds that many print requests.
road_await_prints() {
    local count=$1 seconds=${2:-60} sent
    for _ in $(seq $((seconds * 20))); do
        sent=$(grep -c '^FilePrint' "$road_workstation/journal.txt" 2>/dev/null || true)
        if [ "${sent:-0}" -ge "$count" ]; then
            return 0
        fi
        sleep 0.05
    done
    echo "session road: $count print requests did not reach the workstation" >&2
    tail -n 40 "$road_agent_log" >&2
    return 1
}

# Quit, as the user would with the sheet's button: with nothing changed the
# agent ends without a question.
road_quit() {
    "$road_tree/testbed/winctl" "$road_agent" click '#1' >/dev/null
    for _ in $(seq 300); do
        kill -0 "$road_agent" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$road_agent" 2>/dev/null; then
        echo "session road: the agent did not end on Quit" >&2
        return 1
    fi
    wait "$road_agent" || true
    road_agent=
}
