#!/usr/bin/env bash
# throwaway_root.sh DEB BRAND USERPEER WORK: run inside a private mount
# namespace (unshare --mount). Mounts an overlay over this machine's root with
# its changes in WORK, and in it, as on a fresh desktop machine:
#   - a desktop user installs the package through sudo: the group is made and
#     the user is in it, the unit enabled, the output says how others join;
#   - the daemon runs from the unit's own ExecStart line in a network
#     namespace of its own and a client reaches it: it runs the DNS tool and
#     reports its end;
#   - a purge leaves nothing behind but dpkg's own records.
# Nothing of the machine changes: every write lands in WORK.
set -u
deb="$1"
brand="$2"
userpeer="$3"
work="$4"
. "$(dirname "$0")/../../lib/desktop.sh"

upper="$work/upper"
merged="$work/merged"
mkdir -p "$upper" "$work/overlay-work" "$merged"
mount -t overlay overlay -o "lowerdir=/,upperdir=$upper,workdir=$work/overlay-work" "$merged" || exit 1
mount -t proc proc "$merged/proc"
mount --rbind /dev "$merged/dev"
mount --rbind /sys "$merged/sys"
mount -t tmpfs tmpfs "$merged/run"
mount -t tmpfs tmpfs "$merged/tmp"
cp "$deb" "$merged/tmp/package.deb"
cp "$userpeer" "$merged/tmp/userpeer.py"
in_root() { chroot "$merged" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# The machine before: a desktop user, and what the overlay already holds.
in_root useradd --create-home deskuser
# The files and links the overlay holds, but for dpkg's own records, the
# account backups and the caches that other packages' triggers rebuild.
# (Folders are not listed: the overlay keeps a copy of every folder that
# was written into; the folders of the package are checked by name.)
snapshot() {
    (cd "$upper" && find . -mindepth 1 \( -path ./var/lib/dpkg -o -path ./var/log/dpkg.log -o -path ./var/cache/debconf \
        -o -path ./var/log/apt -o -path './etc/*-' -o -name icon-theme.cache -o -name mimeinfo.cache -o -path ./etc/ld.so.cache \) -prune \
        -o \( -type f -o -type l \) -print | sort)
}
snapshot >"$work/before.txt"
cp "$merged/etc/group" "$work/group.before"

# Installed through sudo by the desktop user.
in_root env SUDO_USER=deskuser dpkg -i /tmp/package.deb >"$work/dpkg-install.log" 2>&1
check "dpkg installs the package" [ $? -eq 0 ]
cat "$work/dpkg-install.log"
check "the package says how another user joins" grep -q "adduser USER $brand" "$work/dpkg-install.log"
check "the group exists" in_root getent group "$brand"
check "the installing desktop user is in the group" sh -c "chroot '$merged' id -nG deskuser | grep -qw '$brand'"
check "the unit is enabled" [ -L "$merged/etc/systemd/system/multi-user.target.wants/vpn-service.service" ]
check "the client is in place" [ -x "$merged/opt/$brand/bin/vpnclient" ]

# The daemon, started as systemd would start it, in a network of its own.
cp "$merged/lib/systemd/system/vpn-service.service" "$work/unit"
exec_line="$(sed -n 's/^ExecStart=//p' "$work/unit")"
check "the unit has an ExecStart line" [ -n "$exec_line" ]
mkdir -p "$merged/run/vpn-service"
chmod 700 "$merged/run/vpn-service"
chroot "$merged" unshare --net sh -c "ip link set lo up && exec $exec_line" &
daemon=$!
for _ in $(seq 1 50); do
    nsenter --net="/proc/$daemon/ns/net" chroot "$merged" ss -ltn 2>/dev/null | grep -q '127.0.0.1:6457' && break
    sleep 0.1
done
printf '%s\n' "ws 6457" "send start: \"/opt/$brand/bin/dns\" \"reset\"" >"$work/peer.in"
(cat "$work/peer.in"; sleep 5) | timeout 20 nsenter --net="/proc/$daemon/ns/net" chroot "$merged" \
    python3 /tmp/userpeer.py >"$work/peer.out" 2>&1
cat "$work/peer.out"
check "a client reaches the daemon" grep -q "WS OPEN" "$work/peer.out"
check "the daemon runs the DNS tool and reports its end" grep -q "FRAME finished:[0-9]*,0,dns" "$work/peer.out"
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null

# Purged: nothing left.
in_root dpkg --purge "$brand" >"$work/dpkg-purge.log" 2>&1
check "dpkg purges the package" [ $? -eq 0 ]
snapshot >"$work/after.txt"
check "the purge leaves no file behind" diff -u "$work/before.txt" "$work/after.txt"
check "the group is gone" diff -u "$work/group.before" "$merged/etc/group"
for folder in "/opt/$brand" "/usr/share/doc/$brand" "/var/log/$(sed -n 's/^Description=\(.*\) service$/\1/p' \
    "$work/unit")" /var/lib/systemd/deb-systemd-helper-enabled/vpn-service.service.dsh-also; do
    check "$folder is gone" [ ! -e "$merged$folder" ]
done

umount -R "$merged" 2>/dev/null || umount -l "$merged"
summary
