#!/usr/bin/env bash
# test_package.sh SOURCE_DIR BUILD_DIR: the install tree and the Debian
# package, as a newcomer's machine gets them.
#   1. `cmake --install` into a folder: every program present and answering
#      --help (or printing its usage), the engine links resolving, the unit
#      accepted by systemd-analyze, the desktop entry by desktop-file-validate.
#   2. The .deb built by CPack: lintian has nothing to say, its files are the
#      install tree's.
#   3. In a throwaway root (an overlay over this machine's root in a private
#      mount namespace, see throwaway_root.sh): dpkg installs it, the daemon
#      runs from the unit's own ExecStart line in a network namespace of its
#      own and serves a client, and a purge leaves nothing behind.
# Root only (exits 77 otherwise).
set -u
root="$1"
build="$2"
. "$root/tests/lib/desktop.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: the package test needs root"; exit 77; }

work="$(mktemp -d /tmp/package-test.XXXXXX)"
cleanup() {
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix="$(cache_value CMAKE_INSTALL_PREFIX)"
brand="$(cache_value VPN_BRAND)"
appdir="$prefix/bin"

# 1. The install tree.
tree="$work/tree"
DESTDIR="$tree" cmake --install "$build" >"$work/install.log" 2>&1
check "cmake --install succeeds" [ $? -eq 0 ]
programs=(vpnclient vpn-service dns killswitch netsetup wireguard/bin/wireguard-service)
[ -e "$build/bin/themeditor" ] && programs+=(themeditor)
for program in "${programs[@]}"; do
    check "$program is installed and executable" [ -x "$tree$appdir/$program" ]
done
answers() { # answers <text> <program> [args...]: the program prints the text
    local text="$1"; shift
    timeout 20 "$@" 2>&1 | grep -q -- "$text"
}
check "vpn-service answers --help" answers "Usage:" "$tree$appdir/vpn-service" --help
check "dns prints its usage" answers "Usage: dns" "$tree$appdir/dns" --help
check "killswitch prints its usage" answers "Usage: killswitch" "$tree$appdir/killswitch" --help
check "netsetup prints its usage" answers "Usage: netsetup" "$tree$appdir/netsetup" --help
check "wireguard-service prints its usage" answers "usage: wireguard-service" "$tree$appdir/wireguard/bin/wireguard-service" --help
if [ -x "$tree$prefix/maintenancetool" ]; then
    check "maintenancetool answers --help" answers "sage" "$tree$prefix/maintenancetool" --help
fi
# The client and the editor check for a tray before they read their options.
if desktop_start && tray_start; then
    check "vpnclient answers --help" answers "Debug mode." "$tree$appdir/vpnclient" --help
    if [ -x "$tree$appdir/themeditor" ]; then
        check "themeditor answers --help" answers "Debug mode." "$tree$appdir/themeditor" --help
    fi
    desktop_stop
else
    fail "a desktop with a tray for the client's --help"
fi
check "the OpenVPN link resolves" [ -x "$(readlink -e "$tree$appdir/openvpn/bin/openvpn")" ]
check "the stunnel link resolves" [ -x "$(readlink -e "$tree$appdir/stunnel/bin/stunnel")" ]

unit="$tree/lib/systemd/system/vpn-service.service"
check "the unit starts the installed daemon" grep -qx "ExecStart=$appdir/vpn-service --allow-group $brand --state-dir /run/vpn-service" "$unit"
if command -v systemd-analyze >/dev/null; then
    # The unit names the program at its final place: show the tree there.
    check "systemd-analyze verify accepts the unit" unshare --mount --propagation private sh -c \
        "mount -t tmpfs tmpfs /opt && mkdir -p '$prefix' && mount --bind '$tree$prefix' '$prefix' \
         && systemd-analyze verify '$unit'"
fi
desktop="$tree/usr/share/applications/$brand.desktop"
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
fi
check "the desktop entry starts the installed client" grep -qx "Exec=$appdir/vpnclient" "$desktop"
for size in 16 32 48 128 256; do
    check "the ${size} px icon is installed" [ -s "$tree/usr/share/icons/hicolor/${size}x${size}/apps/$brand.png" ]
done

# 2. The package.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1
deb="$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)"
check "cpack builds the .deb" [ -n "$deb" ]
[ -n "$deb" ] || { cat "$work/cpack.log"; summary; exit 1; }
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' >"$work/lintian.txt"
    check "lintian reports no error and no warning" [ ! -s "$work/lintian.txt" ]
    cat "$work/lintian.txt"
fi
dpkg-deb -c "$deb" | awk '{print $6}' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^$' | sort >"$work/deb.txt"
(cd "$tree" && find . -mindepth 1 | sed 's|^\.||' | sort) >"$work/tree.txt"
check "the package holds exactly the install tree" diff -u "$work/tree.txt" "$work/deb.txt"
dependencies="$(dpkg-deb -f "$deb" Depends)"
for dependency in openvpn stunnel4 wireguard-go wireguard-tools nftables net-tools libqt5quick5 qml-module-qtquick-controls2; do
    check "the package depends on $dependency" grep -q "\\b$dependency\\b" <<<"$dependencies"
done

# 3. Install, run and purge in a throwaway root.
unshare --mount --propagation private bash "$root/tests/integration/packaging/throwaway_root.sh" \
    "$deb" "$brand" "$root/tests/lib/userpeer.py" "$work/root"
check "install, run and purge in a throwaway root" [ $? -eq 0 ]

summary
