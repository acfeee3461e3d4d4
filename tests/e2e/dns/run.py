#!/usr/bin/env python3
"""run.py SOURCE_DIR APP_DIR TEST_PROGRAM CACHE_DIR: the lab's client namespace
as a machine whose DNS systemd-resolved manages (a mount namespace of its own,
see tests/lib/dnsmachine.py), with the vpn-service and the test program inside.
The lab itself is left as it was: its resolver file is never written, and
resolved, the bus and the service end with the test.
Exits 77 (skipped) without root, without the lab, or without resolved's package.
"""
import os
import subprocess
import sys
import tempfile

root, app_dir, program, cache = (os.path.abspath(a) for a in sys.argv[1:5])
sys.path.insert(0, os.path.join(root, "tests", "lib"))
from dnsmachine import DnsMachine, Unavailable, fetch_resolved  # noqa: E402
from netns import wait_for  # noqa: E402

LAB_NS = "vpnlab-cli"
PORT = 16458


def main():
    check = subprocess.run(["bash", os.path.join(root, "tests/lib/inlab.sh"), root])
    if check.returncode != 0:
        return check.returncode
    try:
        resolved_root, library = fetch_resolved(cache)
    except Unavailable as e:
        print(f"SKIP: systemd-resolved: {e}")
        return 77
    machine = DnsMachine(LAB_NS, private_log=True)
    home = tempfile.mkdtemp(prefix="e2e-dns-")
    try:
        machine.link_resolv_conf("/run/systemd/resolve/stub-resolv.conf")
        if not machine.start_resolved(resolved_root, library):
            print("FAIL: systemd-resolved does not start\n" + machine.log("resolved"))
            return 1
        # The uplink as the machine's network manager would configure it.
        uplink = machine.read("/etc/netns/vpnlab-cli/resolv.conf") or ""
        servers = [line.split()[1] for line in uplink.splitlines() if line.startswith("nameserver ")]
        machine.resolvectl("dns", "eth0", *servers)
        machine.resolvectl("domain", "eth0", "~.")
        machine.start("service", os.path.join(app_dir, "vpn-service"), "--port", str(PORT),
                      "--log", os.path.join(home, "vpn-service.log"))
        env = [f"HOME={home}", f"XDG_RUNTIME_DIR={home}", "VPNLAB=1", "QT_QPA_PLATFORM=offscreen",
               f"VPN_E2E_SERVICE_PORT={PORT}",
               f"VPN_E2E_RESOLVECTL={os.path.join(resolved_root, 'usr/bin/resolvectl')}"]
        test = subprocess.run(machine.prefix() + ["env", *env, program], timeout=240)
        return test.returncode
    finally:
        machine.stop("service")
        # A test that failed midway may leave the VPN's DNS in resolved: it
        # ends with resolved here, and the tunnel with the engine.
        machine.close()
        print("--- vpn-service log")
        try:
            with open(os.path.join(home, "vpn-service.log")) as f:
                print("".join(f.readlines()[-30:]))
        except OSError:
            pass
        subprocess.run(["rm", "-rf", home])


if __name__ == "__main__":
    sys.exit(main())
