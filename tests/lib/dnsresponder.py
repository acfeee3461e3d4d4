#!/usr/bin/env python3
"""A DNS server for tests: answers every A query with one fixed address and
writes the name of every query it receives to a log, one line each.

  dnsresponder.py LISTEN_ADDRESS ANSWER_ADDRESS LOG_FILE

It stops when its standard input closes, so it never outlives its test.
"""
import socket
import struct
import sys
import threading


def answer(query, address):
    if len(query) < 12:
        return None
    ident, flags, qdcount = struct.unpack("!HHH", query[:6])
    if flags & 0x8000 or qdcount != 1:
        return None
    # The question: labels up to the zero byte, then type and class.
    end = 12
    labels = []
    while end < len(query) and query[end] != 0:
        length = query[end]
        labels.append(query[end + 1:end + 1 + length].decode("ascii", "replace"))
        end += 1 + length
    if end + 5 > len(query):
        return None
    question = query[12:end + 5]
    qtype = struct.unpack("!H", query[end + 1:end + 3])[0]
    name = ".".join(labels)
    header_flags = 0x8180 | (flags & 0x0100)
    if qtype == 1:
        record = b"\xc0\x0c" + struct.pack("!HHIH", 1, 1, 5, 4) + socket.inet_aton(address)
        reply = struct.pack("!HHHHHH", ident, header_flags, 1, 1, 0, 0) + question + record
    else:
        reply = struct.pack("!HHHHHH", ident, header_flags, 1, 0, 0, 0) + question
    return name, qtype, reply


def main():
    listen, address, log_path = sys.argv[1:4]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((listen, 53))
    sock.settimeout(0.2)
    stop = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
    print("ready", flush=True)
    with open(log_path, "a") as log:
        while not stop.is_set():
            try:
                data, peer = sock.recvfrom(4096)
            except socket.timeout:
                continue
            result = answer(data, address)
            if result is None:
                continue
            name, qtype, reply = result
            log.write(f"{name} {qtype} {peer[0]}\n")
            log.flush()
            sock.sendto(reply, peer)


if __name__ == "__main__":
    main()
