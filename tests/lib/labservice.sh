#!/usr/bin/env bash
# labservice.sh [--desktop] SOURCE_DIR APP_DIR PROGRAM [ARG...]: runs a test
# program inside the lab's client namespace with the vpn-service of APP_DIR (a
# folder laid out like the install tree) beside it, and ends the daemon
# afterwards, undoing DNS and kill switch that a failed test may have left.
#
# Without --desktop the daemon takes a port of its own, named to the program
# in VPN_E2E_SERVICE_PORT. With --desktop the program is the whole client (a
# window, a tray) as a user of the lab runs it: a virtual desktop with a tray,
# and the daemon on the client's usual port 6457 (skipped when another daemon,
# the demo's for example, already serves it).
#
# Exits 77 (skipped) without root or lab.
#
# The daemon is kept running as its system unit keeps it (Restart=always): a
# daemon that ends, or is ended, is started again after 100 ms. The program
# finds the running daemon's process id in $VPN_E2E_SERVICE_PIDFILE and its
# log in $VPN_E2E_SERVICE_LOG; while it makes the file $VPN_E2E_SERVICE_HOLD,
# an ended daemon is not started again.
set -u
desktop=0
if [ "${1:-}" = "--desktop" ]; then
    desktop=1
    shift
fi
root="$1"
appdir="$2"
shift 2
bash "$root/tests/lib/inlab.sh" "$root" || exit $?

port=16457
if [ "$desktop" -eq 1 ]; then
    port=6457
    if ip netns exec vpnlab-cli ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then
        echo "SKIP: a vpn-service already serves the lab (port $port); stop it first"
        exit 77
    fi
fi

. "$root/tests/lib/desktop.sh"
work="$(mktemp -d /tmp/e2e-lab.XXXXXX)"
pidfile="$work/vpn-service.pid"
supervisor=""
cleanup() {
    if [ -n "$supervisor" ]; then
        touch "$work/stop"
        # Until the supervisor has seen the stop: a daemon it started just now is ended too.
        while kill -0 "$supervisor" 2>/dev/null; do
            [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
            sleep 0.2
        done
        wait "$supervisor" 2>/dev/null
    fi
    # A killed engine or client leaves the VPN's resolver and the firewall in place.
    ip netns exec vpnlab-cli "$appdir/dns" reset >/dev/null 2>&1
    ip netns exec vpnlab-cli "$appdir/killswitch" disable all >/dev/null 2>&1
    [ "$desktop" -eq 1 ] && desktop_stop
    echo "--- vpn-service log"
    tail -n 60 "$work/vpn-service.log" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$desktop" -eq 1 ]; then
    desktop_start || exit 1
    tray_start || { echo "trayer did not start" >&2; exit 1; }
    export QT_QUICK_BACKEND=software
else
    export QT_QPA_PLATFORM=offscreen
fi
# The supervisor ends with this script even when the script itself is killed.
script=$$
(
    while [ ! -e "$work/stop" ] && kill -0 "$script" 2>/dev/null; do
        ip netns exec vpnlab-cli "$appdir/vpn-service" --port "$port" --log "$work/vpn-service.log" \
            --state-dir "$work/state" &
        echo $! >"$pidfile.new" && mv "$pidfile.new" "$pidfile"
        wait $!
        [ -e "$work/stop" ] || sleep 0.1
        # A test holds the restart back while the file is there, as a slow restart would.
        while [ -e "$work/hold" ] && [ ! -e "$work/stop" ] && kill -0 "$script" 2>/dev/null; do
            sleep 0.1
        done
    done
) &
supervisor=$!
for _ in $(seq 1 100); do
    ip netns exec vpnlab-cli ss -Hltn "sport = :$port" 2>/dev/null | grep -q . && break
    sleep 0.1
done

VPNLAB_HOME="$work/home" VPN_E2E_SERVICE_PORT="$port" VPN_E2E_SERVICE_PIDFILE="$pidfile" \
    VPN_E2E_SERVICE_LOG="$work/vpn-service.log" VPN_E2E_SERVICE_HOLD="$work/hold" "$root/lab/exec" "$@"
