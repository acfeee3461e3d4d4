#!/usr/bin/env bash
# labservice.sh SOURCE_DIR APP_DIR PROGRAM [ARG...]: starts the vpn-service of
# APP_DIR (a folder laid out like the install tree) inside the lab's client
# namespace on a port of its own, runs PROGRAM there through lab/exec with
# VPN_E2E_SERVICE_PORT naming that port, and ends the daemon again, undoing
# DNS and kill switch that a failed test may have left. Exits 77 (skipped)
# without root or lab.
set -u
root="$1"
appdir="$2"
shift 2
bash "$root/tests/lib/inlab.sh" "$root" || exit $?

port="${VPN_LAB_SERVICE_PORT:-16457}"
work="$(mktemp -d /tmp/e2e-lab.XXXXXX)"
ip netns exec vpnlab-cli "$appdir/vpn-service" --port "$port" --log "$work/vpn-service.log" \
    --state-dir "$work/state" &
daemon=$!
cleanup() {
    kill "$daemon" 2>/dev/null
    wait "$daemon" 2>/dev/null
    # A killed engine or client leaves the VPN's resolver and the firewall in place.
    ip netns exec vpnlab-cli "$appdir/dns" reset >/dev/null 2>&1
    ip netns exec vpnlab-cli "$appdir/killswitch" disable all >/dev/null 2>&1
    echo "--- vpn-service log"
    tail -n 60 "$work/vpn-service.log"
    rm -rf "$work"
}
trap cleanup EXIT

VPNLAB_HOME="$work/home" QT_QPA_PLATFORM=offscreen VPN_E2E_SERVICE_PORT="$port" \
    "$root/lab/exec" "$@"
