#!/usr/bin/env python3
"""Holds connections open against a loopback server for a while, half idle and half sending a request
head one byte at a time, spread over several loopback source addresses; stops by itself.
Usage: slow-clients.py PORT [connections, default 1000] [seconds, default 10] [addresses, default 4]"""
import socket
import sys
import time

port = int(sys.argv[1])
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
addresses = int(sys.argv[4]) if len(sys.argv) > 4 else 4
if not (0 < count <= 5000 and 0 < seconds <= 600 and 0 < addresses <= 200):
    sys.exit("slow-clients.py: at most 5000 connections, 600 seconds, 200 addresses")
head = b"GET /health HTTP/1.1\r\nHost: x\r\nX-Padding: " + b"a" * 200
held = []
for i in range(count):
    s = socket.socket()
    s.bind(("127.0.0.%d" % (2 + i % addresses), 0))
    try:
        s.connect(("127.0.0.1", port))
        held.append(s)
    except OSError:
        s.close()
print("slow-clients: %d connections open" % len(held), file=sys.stderr)
end = time.monotonic() + seconds
byte = 0
while time.monotonic() < end:
    for s in held[1::2]:
        try:
            s.send(head[byte % len(head):byte % len(head) + 1])
        except OSError:
            pass
    byte += 1
    time.sleep(0.5)
for s in held:
    s.close()
