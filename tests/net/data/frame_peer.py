#!/usr/bin/env python3
"""A stream peer for the framing tests, on 127.0.0.1.

Usage: frame_peer.py PORT MODE COUNT SIZE
Connects to PORT. With MODE "greet" it first answers the server's greeting
as a game client does; with "raw" it sends at once. Then it sends COUNT
frames of SIZE bytes each (header included) in one sendall, and after them
one more frame a byte at a time with pauses. Payload n starts with n as
eight decimal digits ("last" for the byte-wise frame) and is filled with
letters. Then it waits until the other side closes.
"""
import socket
import struct
import sys
import time

TAG = 0xDEADC0DE
GREETING = b"ZV:Studio-Connect\0"


def frame(payload):
    return struct.pack("<III", TAG, 12, len(payload)) + payload


def payload(name, size):
    body = name.encode()
    return (body + bytes(ord("a") + i % 26 for i in range(size - 12 - len(body))))[: size - 12]


def read_exactly(peer, count):
    data = b""
    while len(data) < count:
        got = peer.recv(count - len(data))
        if not got:
            sys.exit("the server closed during the greeting")
        data += got
    return data


def main():
    port, mode, count, size = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    peer = socket.create_connection(("127.0.0.1", port), timeout=60)
    peer.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if mode == "greet":
        if read_exactly(peer, len(GREETING)) != GREETING:
            sys.exit("unexpected greeting")
        peer.sendall(struct.pack("<IIII", 0x5A56434E, 0x48454C4F, 16, 0))
        read_exactly(peer, 12)
    peer.sendall(b"".join(frame(payload("%08d" % n, size)) for n in range(count)))
    for byte in frame(payload("last", size)):
        peer.sendall(bytes([byte]))
        time.sleep(0.002)
    try:
        while peer.recv(4096):
            pass
    except OSError:
        pass


if __name__ == "__main__":
    main()
