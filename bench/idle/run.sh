#!/usr/bin/env bash
# Idle benchmark: the client's CPU time, wake-ups and resident memory over a
# quiet period, disconnected and then connected (UDP, lab server 10.200.3.1),
# in the lab with a vpn-service of its own, on a virtual desktop with a tray;
# the smallest QML window program idle on the same desktop is the reference.
# Wake-ups are the voluntary context switches of all the process's threads
# (a thread blocks once per wake-up); the threads that woke are listed.
#   bench/idle/run.sh BUILD_DIR [SECONDS]
# Needs root and the lab (lab/up); run it under flock /work/.lab.lock.
set -u
build="$(cd "$1" && pwd)"
seconds="${2:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/lab/status" >/dev/null 2>&1 || { echo "idle: the lab is not up" >&2; exit 77; }
. "$root/tests/lib/desktop.sh"
work="$(mktemp -d /tmp/bench-idle.XXXXXX)"
daemon=""
client=""
finish() {
    [ -n "$client" ] && kill "$client" 2>/dev/null && wait "$client" 2>/dev/null
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
    # A client ended while connected leaves the VPN's resolver and firewall.
    ip netns exec vpnlab-cli "$build/bin/dns" reset >/dev/null 2>&1
    ip netns exec vpnlab-cli "$build/bin/killswitch" disable all >/dev/null 2>&1
    desktop_stop
    rm -rf "$work"
}
trap finish EXIT
desktop_start || exit 1
tray_start || { echo "trayer did not start" >&2; exit 1; }

ip netns exec vpnlab-cli "$build/bin/vpn-service" --log "$work/vpn-service.log" --state-dir "$work/state" &
daemon=$!

# switches PID: the sum of voluntary context switches of all its threads
switches() { cat /proc/$1/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
# cputicks PID: user + system time in clock ticks
cputicks() { awk '{print $14 + $15}' /proc/$1/stat; }
# per-thread "name/tid:switches" list
threads() {
    local t
    for t in /proc/$1/task/*; do
        printf '%s/%s:%s\n' "$(cat $t/comm)" "${t##*/}" "$(awk '/^voluntary_ctxt_switches/ {print $2}' $t/status)"
    done | sort
}
rss() { awk '/^VmRSS/ {print $2}' /proc/$1/status; }

# measure NAME PID: one quiet period
measure() {
    local name=$1 pid=$2 s0 c0 s1 c1 t0 t1
    threads "$pid" >"$work/threads0"
    s0=$(switches "$pid"); c0=$(cputicks "$pid")
    sleep "$seconds"
    s1=$(switches "$pid"); c1=$(cputicks "$pid")
    threads "$pid" >"$work/threads1"
    local woke
    woke=$(join -t: "$work/threads0" "$work/threads1" 2>/dev/null | awk -F: '$3 > $2 {printf "%s%s+%d", sep, $1, $3 - $2; sep=","}')
    # Threads that ended or began in between would skew the process total.
    s1=$((s0 + $(join -t: "$work/threads0" "$work/threads1" 2>/dev/null | awk -F: '$3 > $2 {s += $3 - $2} END {print s + 0}')))
    local hz
    hz=$(getconf CLK_TCK)
    awk -v n="$name" -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v hz="$hz" -v secs="$seconds" -v r="$(rss "$pid")" -v w="${woke:-none}" \
        'BEGIN {printf "name=%s seconds=%d wakeups_per_min=%.1f cpu_ms_per_min=%.1f rss_kib=%d woke=%s\n", n, secs, s * 60 / secs, c * 1000 / hz * 60 / secs, r, w}'
}

export DISPLAY
# The reference: the smallest QML window program, idle.
"$build/bench/bench_minimal_qml_idle" >/dev/null 2>&1 &
client=$!
sleep 5
measure idle_minimal_qml "$client"
kill "$client"; wait "$client" 2>/dev/null; client=""

if [ -z "${IDLE_CONNECTED_ONLY:-}" ]; then
# Disconnected: started, the server list and the latency probes done, then left alone.
VPNLAB_HOME="$work/home-off" "$root/lab/exec" "$build/bin/vpnclient-idle" >"$work/off.out" 2>&1 &
client=$!
sleep 15
measure idle_disconnected "$client"
# The next period: one-off timers of the start (Qt Quick's image cache lets the
# styled controls' source images expire 30 s after they were built, in rounds
# of 30 s) have run by now.
measure idle_disconnected_settled "$client"
kill "$client"; wait "$client" 2>/dev/null; client=""
fi

# Connected: automatic connection to the saved server at start.
BENCH_IDLE_SERVER=10.200.3.1 VPNLAB_HOME="$work/home-on" "$root/lab/exec" "$build/bin/vpnclient-idle" \
    >"$work/on.out" 2>&1 &
client=$!
for i in $(seq 1 600); do
    ip netns exec vpnlab-cli ip -o link show 2>/dev/null | grep -q ': tun' && break
    sleep 0.1
done
if ! ip netns exec vpnlab-cli ip -o link show | grep -q ': tun'; then
    echo "name=idle_connected failed=not-connected"
    tail -n 20 "$work/vpn-service.log" >&2
    tail -n 40 "$work"/home-on/.local/share/*/logs/*-app.log >&2
    exit 1
fi
sleep 10
measure idle_connected "$client"
