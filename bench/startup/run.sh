#!/usr/bin/env bash
# Start-up benchmark: process start to the first frame of the main window
# (vpnclient-firstframe, the client with a hook that ends it at that frame)
# versus the smallest QML window program with the same hook, on a virtual
# desktop with a tray, in a network namespace with only loopback where the
# vpn-service runs as it would on a user's machine. Then the external
# commands the start used to wait for, each timed on its own.
#   bench/startup/run.sh BUILD_DIR [RUNS]
# Prints key=value lines; needs root (the daemon), Xvfb and trayer.
set -u
build="$(cd "$1" && pwd)"
runs="${2:-15}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/tests/lib/desktop.sh"
trap desktop_stop EXIT
desktop_start || exit 1
tray_start || { echo "trayer did not start" >&2; exit 1; }

unshare --net bash -s "$build" "$runs" "$here" <<'INNER'
set -u
build="$1"; runs="$2"; here="$3"
ip link set lo up
state="$(mktemp -d /tmp/bench-startup.XXXXXX)"
"$build/bin/vpn-service" --log "$state/vpn-service.log" --state-dir "$state/state" &
daemon=$!
trap 'kill $daemon 2>/dev/null; wait $daemon 2>/dev/null; rm -rf "$state"' EXIT
for i in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/6457) 2>/dev/null && break
    sleep 0.05
done
compare="$here/../lib/compare.py"
python3 "$compare" --runs "$runs" --name startup --expect first-frame -- \
    "$build/bin/vpnclient-firstframe" --vs "$build/bench/bench_minimal_qml"
python3 "$compare" --runs "$runs" --name startup_pgrep -- pgrep -f "$build/bin/vpn-service"
python3 "$compare" --runs "$runs" --name startup_discovery -- \
    bash -c "'$build/bin/netsetup' -listnetworkserviceorder >/dev/null; '$build/bin/netsetup' -getdnsservers lo >/dev/null"
INNER
