#!/usr/bin/env bash
# labdesktop.sh SOURCE_DIR APP_DIR PROGRAM [ARG...]: runs a program that is the
# whole client (a window, a tray) inside the lab's client namespace, as a user
# of the lab does: a virtual desktop with a tray, and the vpn-service of
# APP_DIR (a folder laid out like the install tree) on its usual port in the
# lab's client namespace. Afterwards the daemon ends and DNS and kill switch
# are undone. Exits 77 (skipped) without root or lab, or when another daemon
# already serves the lab's usual port.
set -u
root="$1"
appdir="$2"
shift 2
bash "$root/tests/lib/inlab.sh" "$root" || exit $?
if ip netns exec vpnlab-cli ss -Hltn 'sport = :6457' 2>/dev/null | grep -q .; then
    echo "SKIP: a vpn-service already serves the lab (port 6457); stop it first"
    exit 77
fi

. "$root/tests/lib/desktop.sh"
work="$(mktemp -d /tmp/e2e-labdesktop.XXXXXX)"
daemon=""
cleanup() {
    if [ -n "$daemon" ]; then
        kill "$daemon" 2>/dev/null
        wait "$daemon" 2>/dev/null
    fi
    # A killed engine or client leaves the VPN's resolver and the firewall in place.
    ip netns exec vpnlab-cli "$appdir/dns" reset >/dev/null 2>&1
    ip netns exec vpnlab-cli "$appdir/killswitch" disable all >/dev/null 2>&1
    desktop_stop
    echo "--- vpn-service log"
    tail -n 40 "$work/vpn-service.log" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

desktop_start || exit 1
tray_start || { echo "trayer did not start" >&2; exit 1; }
ip netns exec vpnlab-cli "$appdir/vpn-service" --log "$work/vpn-service.log" --state-dir "$work/state" &
daemon=$!
for _ in $(seq 1 100); do
    ip netns exec vpnlab-cli ss -Hltn 'sport = :6457' 2>/dev/null | grep -q . && break
    sleep 0.1
done

VPNLAB_HOME="$work/home" QT_QUICK_BACKEND=software "$root/lab/exec" "$@"
