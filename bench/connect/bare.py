#!/usr/bin/env python3
"""The bare engine reaching its connected state with the client's own
configuration, driven by a minimal script: the reference of bench_connect.

    bare.py udp|tcp|stealth|wireguard CONFIG_DIR SERVER

OpenVPN (udp, tcp): openvpn with the client's configuration and the
management arguments the client uses; this script is the management peer
(credentials, state) and stops at CONNECTED. Stealth: stunnel with the
client's configuration, then openvpn as above. WireGuard: wireguard-go and wg
with the client's keys and endpoint, until the first handshake. Prints the
milliseconds from the first program's start to that moment, then tears down
what it started. Runs as root in the lab's client namespace."""
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

USER = "alice"
PASSWORD = "alice-pass"
LIMIT = 60.0


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def openvpn(config, start, extra=None):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    log = tempfile.NamedTemporaryFile(prefix="bare-openvpn-", suffix=".log", delete=False)
    log.close()
    engine = subprocess.Popen(
        ["openvpn", "--config", config, "--management", "127.0.0.1", str(port),
         "--management-query-passwords", "--management-client", "--log-append", log.name],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    connected = None
    try:
        listener.settimeout(LIMIT)
        peer, _ = listener.accept()
        peer.sendall(b"state on\n")
        buffer = b""
        while connected is None and time.monotonic() - start < LIMIT:
            readable, _, _ = select.select([peer], [], [], 1.0)
            if not readable:
                continue
            chunk = peer.recv(4096)
            if not chunk:
                break
            buffer += chunk
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                line = line.strip().decode(errors="replace")
                if line.startswith(">PASSWORD:Need 'Auth'"):
                    peer.sendall(f'username "Auth" {quoted(USER)}\npassword "Auth" {quoted(PASSWORD)}\n'.encode())
                elif line.startswith(">HOLD:"):
                    peer.sendall(b"hold release\n")
                elif line.startswith(">STATE:") and ",CONNECTED,SUCCESS" in line:
                    connected = time.monotonic()
                    break
        if connected is not None:
            peer.sendall(b"signal SIGTERM\n")
        peer.close()
    finally:
        try:
            engine.wait(10)
        except subprocess.TimeoutExpired:
            stop(engine)
        stop(extra)
        listener.close()
        os.unlink(log.name)
    return connected


def wireguard(config, start):
    keys = {}
    section = None
    for raw in open(config):
        line = raw.strip()
        if line.startswith("["):
            section = line
        elif "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            keys[(section, key)] = value
    name = "wgbare0"
    engine = subprocess.Popen(["wireguard-go", "-f", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=dict(os.environ, WG_PROCESS_FOREGROUND="1"))
    connected = None
    try:
        socket_path = f"/var/run/wireguard/{name}.sock"
        while not os.path.exists(socket_path) and time.monotonic() - start < LIMIT:
            time.sleep(0.002)
        setconf = ("[Interface]\nPrivateKey = {}\n\n[Peer]\nPublicKey = {}\nAllowedIPs = {}\nEndpoint = {}\n".format(
            keys[("[Interface]", "PrivateKey")], keys[("[Peer]", "PublicKey")], keys[("[Peer]", "AllowedIPs")],
            keys[("[Peer]", "Endpoint")]))
        subprocess.run(["wg", "setconf", name, "/dev/stdin"], input=setconf.encode(), check=True)
        subprocess.run(["ip", "address", "add", keys[("[Interface]", "Address")], "dev", name], check=True)
        subprocess.run(["ip", "link", "set", "mtu", "1420", "up", "dev", name], check=True)
        # A packet into the tunnel makes wireguard-go start the handshake.
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, name.encode())
        probe.sendto(b"\0" * 12, (keys[("[Interface]", "DNS")].split(",")[0].strip(), 53))
        probe.close()
        while time.monotonic() - start < LIMIT:
            shown = subprocess.run(["wg", "show", name, "latest-handshakes"], capture_output=True, text=True).stdout
            fields = shown.split()
            if len(fields) >= 2 and fields[-1] != "0":
                connected = time.monotonic()
                break
            time.sleep(0.005)
    finally:
        stop(engine)
        subprocess.run(["ip", "link", "delete", name], stderr=subprocess.DEVNULL)
    return connected


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    protocol, folder, _server = sys.argv[1:]
    start = time.monotonic()
    if protocol in ("udp", "tcp"):
        connected = openvpn(os.path.join(folder, protocol + ".ovpn"), start)
    elif protocol == "stealth":
        # OpenVPN starts once stunnel reports its configuration taken, as the
        # client does: before that its local port may not listen yet, and
        # OpenVPN would wait a second before it tries again.
        stunnel = subprocess.Popen(["stunnel", os.path.join(folder, "stunnel.conf")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        output = b""
        while b"Configuration successful" not in output and time.monotonic() - start < LIMIT:
            chunk = os.read(stunnel.stderr.fileno(), 4096)
            if not chunk:
                break
            output = output[-64:] + chunk
        if b"Configuration successful" not in output:
            stop(stunnel)
            print("bare: stunnel did not start", file=sys.stderr)
            return 1
        # Its later output goes nowhere, and it must never block on a full pipe.
        threading.Thread(target=lambda: stunnel.stderr.read(), daemon=True).start()
        connected = openvpn(os.path.join(folder, "stealth.ovpn"), start, stunnel)
    elif protocol == "wireguard":
        connected = wireguard(os.path.join(folder, "wireguard.conf"), start)
    else:
        sys.exit(__doc__)
    if connected is None:
        print("bare: no connection", file=sys.stderr)
        return 1
    print(f"{(connected - start) * 1000:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
