#!/usr/bin/env python3
"""One client cannot hold the server: 40 slow connections from one address (127.0.0.1: slow
uploads at 5 KiB/s, downloads that read 32 KiB every 15 s, heads trickled a byte every 2 s and
idle sockets, each opened again as soon as the server closes it), while another address
(127.0.0.2, also loopback) asks GET / again and again. Prints the time of that GET / before
the slow clients came and while they hold on, and the worst against the 100 ms goal.
Bounded: the slow clients stop once the probes are done (about 20 s).
Usage: one_address.py PORT ROOT
"""
import os
import socket
import statistics
import sys
import threading
import time

PORT = int(sys.argv[1])
ROOT = sys.argv[2]
SERVER = "127.0.0.1"
SLOW_FROM = "127.0.0.1"
OTHER_FROM = "127.0.0.2"
SLOW_CONNECTIONS = 40
GOAL_MS = 100.0
PROBES = 40
PROBE_EVERY_S = 0.4
DOWNLOAD_BYTES = 256 * 1024 * 1024
BOUNDARY = "----marlowslow"

stop = threading.Event()
opened = [0]
opened_lock = threading.Lock()


def connect(source):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((source, 0))
    s.settimeout(5)
    s.connect((SERVER, PORT))
    with opened_lock:
        opened[0] += 1
    return s


def wait(seconds):
    return stop.wait(seconds)


def slow_upload(s):
    body_length = 100 * 1024 * 1024
    s.sendall((f"POST /recvfile.html HTTP/1.1\r\nHost: {SERVER}:{PORT}\r\n"
               f"Content-Type: multipart/form-data; boundary={BOUNDARY}\r\n"
               f"Content-Length: {body_length}\r\n\r\n--{BOUNDARY}\r\n"
               "Content-Disposition: form-data; name=\"f\"; filename=\"slow.bin\"\r\n\r\n").encode())
    while not wait(1.0):
        s.sendall(b"u" * 5 * 1024)  # 5 KiB/s: above the body's floor


def slow_download(s):
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
    s.sendall(f"GET /slow-download.bin HTTP/1.1\r\nHost: {SERVER}:{PORT}\r\n\r\n".encode())
    while not wait(15.0):
        if not s.recv(32 * 1024):
            return


def trickled_head(s):
    s.sendall(f"GET / HTTP/1.1\r\nHost: {SERVER}:{PORT}\r\n".encode())
    while not wait(2.0):
        s.sendall(b"X")


def idle(s):
    while not wait(1.0):
        pass


def hold(kind):
    """Keeps one slow connection of this kind open, opening another whenever it is closed."""
    while not stop.is_set():
        try:
            s = connect(SLOW_FROM)
        except OSError:
            wait(0.05)
            continue
        try:
            kind(s)
        except OSError:
            pass  # closed by the server: open the next
        finally:
            s.close()
        wait(0.05)


def probe():
    """Milliseconds until the whole answer to GET / from the other address is in."""
    start = time.monotonic()
    data = b""
    try:
        s = connect(OTHER_FROM)
        try:
            s.sendall(f"GET / HTTP/1.1\r\nHost: {SERVER}:{PORT}\r\n\r\n".encode())
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        finally:
            s.close()
    except OSError as error:
        data = f"no answer ({error})".encode()
    elapsed = (time.monotonic() - start) * 1000
    return elapsed, data.split(b"\r\n", 1)[0].decode(errors="replace")


def probes(count):
    times = []
    for _ in range(count):
        ms, status = probe()
        if " 200 " not in status + " ":
            print(f"GET / from {OTHER_FROM} after {ms:.0f} ms: {status!r} (goal: answered within {GOAL_MS:.0f} ms)")
            return None
        times.append(ms)
        time.sleep(PROBE_EVERY_S)
    return times


def main():
    with open(os.path.join(ROOT, "slow-download.bin"), "wb") as f:
        f.truncate(DOWNLOAD_BYTES)
    before = probes(10)
    kinds = [slow_upload, slow_download, trickled_head, idle]
    threads = [threading.Thread(target=hold, args=(kinds[i % len(kinds)],), daemon=True)
               for i in range(SLOW_CONNECTIONS)]
    for t in threads:
        t.start()
    time.sleep(3.0)  # every slow client has its connection (or has been turned away)
    try:
        during = probes(PROBES)
    finally:
        stop.set()
    for t in threads:
        t.join(timeout=20)
    if before is None or during is None:
        return 1
    worst = max(during)
    print(f"GET / from another address, alone: median {statistics.median(before):.1f} ms, "
          f"worst {max(before):.1f} ms")
    print(f"GET / from another address beside {SLOW_CONNECTIONS} slow connections of one address "
          f"({opened[0] - PROBES - 10} connections opened by it): median {statistics.median(during):.1f} ms, "
          f"worst {worst:.1f} ms of {PROBES}; ratio to the {GOAL_MS:.0f} ms goal {worst / GOAL_MS:.2f}")
    return 0 if worst < GOAL_MS else 1


if __name__ == "__main__":
    sys.exit(main())
