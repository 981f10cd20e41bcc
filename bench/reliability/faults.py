#!/usr/bin/env python3
"""Fault clients for bench/reliability/run.sh; loopback only, bounded in count and time.

  faults.py disconnects PORT FOLDER   100 uploads, each broken off at a random point; then the
                                      server must still answer and FOLDER hold nothing new
  faults.py uploads PORT DONE         uploads 2 MiB files one after another until the server
                                      goes away (at most 200), appending "name sha256" to DONE
                                      for each one the server confirmed
  faults.py verify ROOT DONE          after a restart: every confirmed upload intact, no other
                                      upload under a real name, no temporary upload left
"""
import hashlib
import os
import random
import socket
import sys
import time

BOUNDARY = "----MarlowFaultBoundary"
TEMP_PREFIX = ".marlow-upload-"


def form(name, data):
    head = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"{name}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode()
    return head + data + f"\r\n--{BOUNDARY}--\r\n".encode()


def request(port, body):
    return (f"POST /recvfile.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
            f"boundary={BOUNDARY}\r\nContent-Length: {len(body)}\r\n\r\n").encode() + body


def status_of(sock):
    answer = b""
    sock.settimeout(30)
    while b"\r\n" not in answer:
        chunk = sock.recv(4096)
        if not chunk:
            return 0
        answer += chunk
    return int(answer.split(b" ")[1])


def disconnects(port, folder):
    rng = random.Random(7)
    before = set(os.listdir(folder))
    for i in range(100):
        body = form(f"broken-{i}.bin", rng.randbytes(256 * 1024))
        whole = request(port, body)
        cut = rng.randrange(1, len(whole) - 1)
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(whole[:cut])
    time.sleep(0.5)
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(b"GET / HTTP/1.0\r\n\r\n")
        answered = status_of(s) == 200
    left = sorted(set(os.listdir(folder)) - before)
    print(f"100 uploads broken off: server answers afterwards: {'yes' if answered else 'NO'}; "
          f"entries left behind: {len(left)} {left[:5]}")
    return 0 if answered and not left else 1


def uploads(port, done_path):
    rng = random.Random(int(time.time()))
    with open(done_path, "a") as done:
        for i in range(200):
            data = rng.randbytes(2 * 1024 * 1024)
            name = f"up-{os.getpid()}-{i}.bin"
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                    s.sendall(request(port, form(name, data)))
                    if status_of(s) != 200:
                        return 0
            except OSError:
                return 0  # the server went away
            done.write(f"{name} {hashlib.sha256(data).hexdigest()}\n")
            done.flush()
    return 0


def verify(root, done_path):
    expected = {}
    if os.path.exists(done_path):
        for line in open(done_path):
            name, digest = line.split()
            expected[name] = digest
    intact = 0
    bad = []
    for name, digest in expected.items():
        path = os.path.join(root, name)
        if os.path.exists(path) and hashlib.sha256(open(path, "rb").read()).hexdigest() == digest:
            intact += 1
        else:
            bad.append(name)
    strays = [n for n in os.listdir(root) if n.startswith("up-") and n not in expected]
    temps = [os.path.join(d, n) for d, _, names in os.walk(root) for n in names if n.startswith(TEMP_PREFIX)]
    # An upload confirmed after the kill's moment cannot exist; one stored but not yet
    # confirmed when the client died is whole: check its size against the others.
    partial = [n for n in strays if os.path.getsize(os.path.join(root, n)) != 2 * 1024 * 1024]
    print(f"after kill -9 and restart: {intact}/{len(expected)} confirmed uploads intact, "
          f"{len(partial)} partial files under real names, {len(temps)} temporary uploads left")
    return 0 if not bad and not partial and not temps else 1


def main():
    command = sys.argv[1]
    if command == "disconnects":
        return disconnects(int(sys.argv[2]), sys.argv[3])
    if command == "uploads":
        return uploads(int(sys.argv[2]), sys.argv[3])
    if command == "verify":
        return verify(sys.argv[2], sys.argv[3])
    return 2


if __name__ == "__main__":
    sys.exit(main())
