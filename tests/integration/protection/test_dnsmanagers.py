#!/usr/bin/env python3
"""The real dns and netsetup tools on machines whose DNS is managed by
systemd-resolved or by openresolv, each in throwaway namespaces:

  <cli>  the user's machine: eth0 is the uplink, tun0 the tunnel link
  <up>   the uplink's DNS server 192.0.2.53, answering 198.51.100.1
  <vpn>  the VPN's DNS server 172.16.0.1 behind the tunnel, answering 203.0.113.1

Every query the machine makes is logged by the server that receives it, so
the test sees where each query went: before "vpn" to the uplink, after it
into the tunnel only, after "user" and after "reset" following a crash to the
uplink again, with the uplink's configuration back exactly.

  test_dnsmanagers.py APP_DIR CACHE_DIR
Exits 77 (skipped) without root or when a manager's package cannot be had.
"""
import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
from netns import Namespaces, Results, run, wait_for  # noqa: E402
from dnsmachine import (DnsMachine, Responder, Unavailable, fetch_openresolv, fetch_resolvconf,  # noqa: E402
                        fetch_resolved)

APP_DIR, CACHE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
UPLINK_ANSWER = "198.51.100.1"
VPN_ANSWER = "203.0.113.1"
results = Results()


def network(ns):
    """The three namespaces, their links and the two DNS servers."""
    cli, up, vpn = ns.add("c"), ns.add("u"), ns.add("v")
    run("ip", "link", "add", "eth0", "netns", cli, "type", "veth", "peer", "name", "up0", "netns", up)
    run("ip", "link", "add", "tun0", "netns", cli, "type", "veth", "peer", "name", "vpn0", "netns", vpn)
    for namespace, commands in (
            (cli, ["addr add 192.0.2.10/24 dev eth0", "addr add 10.8.0.2/24 dev tun0", "link set eth0 up",
                   "link set tun0 up", "route add default via 192.0.2.53",
                   # the VPN's server is reached through the tunnel, as OpenVPN routes it
                   "route add 172.16.0.1/32 via 10.8.0.1 dev tun0"]),
            (up, ["addr add 192.0.2.53/24 dev up0", "link set up0 up"]),
            (vpn, ["addr add 10.8.0.1/24 dev vpn0", "addr add 172.16.0.1/32 dev vpn0", "link set vpn0 up",
                   "route add default via 10.8.0.2"])):
        for command in commands:
            ns.exec(namespace, "ip", *command.split())
    return cli, up, vpn


class Case:
    def __init__(self, ns, machine, folder, env=()):
        _, up, vpn = ns.names[-3:]
        self.machine = machine
        self.data_file = os.path.join(folder, "dns.dat")
        self.env = [f"VPN_DNS_DATA_FILE={self.data_file}", *env]
        self.uplink = Responder(ns, up, "192.0.2.53", UPLINK_ANSWER, folder)
        self.vpn = Responder(ns, vpn, "172.16.0.1", VPN_ANSWER, folder)
        self.count = 0

    def dns(self, *args):
        return self.machine.run(os.path.join(APP_DIR, "dns"), *args, env=self.env)

    def netsetup(self, *args):
        return self.machine.run(os.path.join(APP_DIR, "netsetup"), *args).stdout.split()

    def lookup(self):
        """A fresh name through the machine's own resolver; the address that answered."""
        self.count += 1
        name = f"q{self.count}.example.net"
        result = self.machine.run("getent", "ahostsv4", name)
        answer = result.stdout.split()[0] if result.stdout.split() else None
        return name, answer

    def queries_go_to(self, what, expected, absent, answer, rounds=3):
        """Each lookup is answered by the expected server and never reaches the other."""
        ok = True
        for _ in range(rounds):
            name, got = self.lookup()
            ok = ok and got == answer and name in expected.names() and name not in absent.names()
        return results.check(what, ok)

    def close(self):
        self.uplink.close()
        self.vpn.close()


def test_resolved(cache):
    try:
        resolved_root, library = fetch_resolved(cache)
    except Unavailable as e:
        print(f"SKIP: systemd-resolved: {e}")
        return False
    ns = Namespaces("tdm")
    machine = None
    case = None
    folder = tempfile.mkdtemp(prefix="tdm-")
    try:
        cli, _, _ = network(ns)
        machine = DnsMachine(cli)
        machine.link_resolv_conf("/run/systemd/resolve/stub-resolv.conf")
        if not results.check("systemd-resolved runs in the machine", machine.start_resolved(resolved_root, library)):
            print(machine.log("resolved"))
            return True
        case = Case(ns, machine, folder)

        # The uplink as a network manager configures it: its server, a
        # search domain, and the routing domain "~." that claims every name.
        machine.resolvectl("dns", "eth0", "192.0.2.53")
        machine.resolvectl("domain", "eth0", "~.", "lan.example")

        def uplink_settings():
            return [machine.resolvectl(what, "eth0").stdout.strip() for what in ("dns", "domain", "default-route")]

        def tunnel_settings():
            return [machine.resolvectl(what, "tun0").stdout.strip() for what in ("dns", "domain", "default-route")]

        before = uplink_settings()
        tunnel_before = tunnel_settings()
        results.check("netsetup reports the uplink's server, not the stub",
                      case.netsetup("-getdnsservers", "eth0") == ["192.0.2.53"])
        case.queries_go_to("before: queries go to the uplink's server", case.uplink, case.vpn, UPLINK_ANSWER)

        result = case.dns("vpn", "eth0@172.16.0.1,")
        results.check(f"vpn switches ({result.stderr.strip()})", result.returncode == 0)
        results.check("the tunnel link holds the VPN's server, '~.' and the default route",
                      [s.split(": ", 1)[-1] for s in tunnel_settings()] == ["172.16.0.1", "~.", "yes"])
        results.check("the uplink keeps its server and search domain, without '~.'",
                      uplink_settings()[0] == before[0] and uplink_settings()[1].endswith(": lan.example"))
        results.check("the resolver configuration is untouched", machine.read("/etc/resolv.conf") is not None
                      and "127.0.0.53" in machine.read("/etc/resolv.conf"))
        uplink_seen = len(case.uplink.names())
        case.queries_go_to("vpn: every query goes into the tunnel", case.vpn, case.uplink, VPN_ANSWER, rounds=5)
        results.check("vpn: the uplink's server receives nothing at all", len(case.uplink.names()) == uplink_seen)
        results.check("netsetup shows the VPN's server on the tunnel",
                      case.netsetup("-getdnsservers", "tun0") == ["172.16.0.1"])
        results.check("netsetup shows the VPN's server in effect for the uplink (the start-up check sees it)",
                      case.netsetup("-getdnsservers", "eth0") == ["172.16.0.1"])

        result = case.dns("user", "eth0@192.0.2.53,")
        results.check(f"user restores ({result.stderr.strip()})", result.returncode == 0)
        results.check("user: the uplink's settings are back exactly", uplink_settings() == before)
        results.check("user: the tunnel link is released", tunnel_settings() == tunnel_before)
        results.check("user: the data file is gone", not os.path.exists(case.data_file))
        results.check("user: netsetup reports the uplink's server again",
                      case.netsetup("-getdnsservers", "eth0") == ["192.0.2.53"])
        case.queries_go_to("user: queries go to the uplink's server again", case.uplink, case.vpn, UPLINK_ANSWER)

        # The client dies while connected; "reset" at its next start.
        results.check("vpn again", case.dns("vpn", "eth0@172.16.0.1,").returncode == 0)
        result = case.dns("reset")
        results.check(f"reset after a crash restores ({result.stderr.strip()})", result.returncode == 0)
        results.check("reset: the uplink's settings are back exactly", uplink_settings() == before)
        results.check("reset: the tunnel link is released", tunnel_settings() == tunnel_before)
        case.queries_go_to("reset: queries go to the uplink's server again", case.uplink, case.vpn, UPLINK_ANSWER)

        # A data file lost with the crash: the tunnel link is still let go.
        results.check("vpn again", case.dns("vpn", "eth0@172.16.0.1,").returncode == 0)
        os.remove(case.data_file)
        result = case.dns("reset")
        results.check("reset without a data file releases the tunnel link",
                      result.returncode == 0 and tunnel_settings() == tunnel_before)
        machine.resolvectl("domain", "eth0", "~.", "lan.example")

        # A VPN server that is not routed through a tunnel is refused, nothing changes.
        result = case.dns("vpn", "eth0@192.0.2.53,")
        results.check("a server outside the tunnel is refused with a clear error",
                      result.returncode != 0 and "no tunnel link" in result.stderr
                      and uplink_settings() == before and not os.path.exists(case.data_file))

        # Resolved hangs: its name is on the bus but no call is answered. The
        # switch gives up with a clear error and changes nothing; once it
        # answers again everything works as before.
        resolved_pid = machine.procs["resolved"].pid
        os.kill(resolved_pid, signal.SIGSTOP)
        try:
            result = case.dns("vpn", "eth0@172.16.0.1,")
            results.check(f"vpn with resolved hanging: a clear error, nothing recorded ({result.stderr.strip()})",
                          result.returncode != 0 and "systemd-resolved" in result.stderr
                          and not os.path.exists(case.data_file))
        finally:
            os.kill(resolved_pid, signal.SIGCONT)
        results.check("the uplink is untouched by the failed switch", uplink_settings() == before)
        results.check("vpn once resolved answers again", case.dns("vpn", "eth0@172.16.0.1,").returncode == 0)
        results.check("user after that", case.dns("user", "eth0@192.0.2.53,").returncode == 0
                      and uplink_settings() == before)

        # Resolved ends while connected: "reset" still succeeds, and a
        # restarted resolved starts from its owners' settings.
        results.check("vpn again", case.dns("vpn", "eth0@172.16.0.1,").returncode == 0)
        machine.stop("resolved")
        result = case.dns("vpn", "eth0@172.16.0.1,")
        results.check("vpn with resolved not answering: a clear error",
                      result.returncode != 0 and "does not answer" in result.stderr)
        result = case.dns("reset")
        results.check(f"reset with resolved gone succeeds ({result.stderr.strip()})",
                      result.returncode == 0 and not os.path.exists(case.data_file))

        # A resolver configuration that is a dangling link.
        machine.link_resolv_conf("/run/nowhere/resolv.conf")
        result = case.dns("vpn", "eth0@172.16.0.1,")
        results.check("vpn with a dangling resolv.conf link: a clear error, nothing recorded",
                      result.returncode != 0 and "dangling link" in result.stderr
                      and not os.path.exists(case.data_file))
        results.check("reset with a dangling link succeeds", case.dns("reset").returncode == 0)
        return True
    finally:
        if case:
            case.close()
        if machine:
            machine.close()
        ns.close()
        shutil.rmtree(folder, ignore_errors=True)


def test_resolvconf(cache, flavour):
    """openresolv (an exclusive record) or Debian's resolvconf (the other records taken out)."""
    try:
        if flavour == "openresolv":
            program, etc = fetch_openresolv(cache), None
        else:
            program, etc = fetch_resolvconf(cache)
    except Unavailable as e:
        print(f"SKIP: {flavour}: {e}")
        return False
    ns = Namespaces("tdo")
    machine = None
    case = None
    folder = tempfile.mkdtemp(prefix="tdo-")
    try:
        cli, _, _ = network(ns)
        machine = DnsMachine(cli)
        if etc:
            machine.run("cp", "-a", etc, "/etc/resolvconf", check=True)
            machine.write("/run/resolvconf/enable-updates", "")
            machine.run("touch", "/run/resolvconf/resolv.conf", check=True)
            machine.link_resolv_conf("/run/resolvconf/resolv.conf")
        else:
            machine.write("/etc/resolv.conf", "")
        case = Case(ns, machine, folder, env=[f"VPN_DNS_RESOLVCONF={program}"])
        # The uplink's record, as the DHCP client adds it.
        machine.run(program, "-a", "eth0.dhcp", input="search lan.example\nnameserver 192.0.2.53\n", check=True)
        before = machine.read("/etc/resolv.conf")
        results.check(f"{flavour} wrote the machine's configuration", "nameserver 192.0.2.53" in before)
        case.queries_go_to("before: queries go to the uplink's server", case.uplink, case.vpn, UPLINK_ANSWER)

        result = case.dns("vpn", "eth0@172.16.0.1,")
        results.check(f"vpn switches through {flavour} ({result.stderr.strip()})", result.returncode == 0)
        during = machine.read("/etc/resolv.conf")
        results.check("only the VPN's server is in the configuration",
                      "nameserver 172.16.0.1" in during and "192.0.2.53" not in during)
        if flavour == "openresolv":
            results.check("the uplink's record is kept", "eth0.dhcp" in machine.run(program, "-i").stdout)
        uplink_seen = len(case.uplink.names())
        case.queries_go_to("vpn: every query goes into the tunnel", case.vpn, case.uplink, VPN_ANSWER, rounds=5)
        results.check("vpn: the uplink's server receives nothing", len(case.uplink.names()) == uplink_seen)

        result = case.dns("user", "eth0@192.0.2.53,")
        results.check(f"user restores ({result.stderr.strip()})", result.returncode == 0)
        results.check("user: the configuration is back byte for byte", machine.read("/etc/resolv.conf") == before)
        case.queries_go_to("user: queries go to the uplink's server", case.uplink, case.vpn, UPLINK_ANSWER)

        results.check("vpn again", case.dns("vpn", "eth0@172.16.0.1,").returncode == 0)
        result = case.dns("reset")
        results.check(f"reset after a crash restores ({result.stderr.strip()})", result.returncode == 0)
        results.check("reset: the configuration is back byte for byte", machine.read("/etc/resolv.conf") == before)
        results.check("reset: the uplink's record is back", "eth0.dhcp" in machine.run(program, "-i").stdout)
        return True
    finally:
        if case:
            case.close()
        if machine:
            machine.close()
        ns.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if os.geteuid() != 0:
        print("SKIP: needs root for namespaces")
        return 77
    ran = [test_resolved(CACHE), test_resolvconf(CACHE, "openresolv"), test_resolvconf(CACHE, "resolvconf")]
    if not any(ran):
        return 77
    return results.finish()


if __name__ == "__main__":
    sys.exit(main())
