#!/usr/bin/env python3
"""Slow clients against Marlow's web server on loopback.

N clients each send "GET / HTTP/1.1" and then trickle one byte every 2 s; meanwhile a normal
GET /, a normal upload and its download (curl) are timed. Prints each time and its ratio to the limit
(12 s), measured in the same run. Every loop is bounded in count and time.
Usage: slow_clients.py PORT CLIENTS
"""
import socket
import subprocess
import sys
import tempfile
import threading
import time

LIMIT_S = 12.0          # a normal request must be answered within this
TRICKLE_EVERY_S = 2.0
TRICKLE_FOR_S = 40.0    # the tricklers give up after this, answered or not
UPLOAD_BYTES = 256 * 1024
# The normal requests come from another machine (127.0.0.2, also loopback): the tricklers'
# address holds at most its share of the server's records.
OTHER = ["--interface", "127.0.0.2"]


def trickle(port, closed_after):
    """Trickles until the server closes the connection; records when it did."""
    start = time.monotonic()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        s.sendall(b"GET / HTTP/1.1\r\n")
        s.settimeout(TRICKLE_EVERY_S)
        while time.monotonic() - start < TRICKLE_FOR_S:
            try:
                if s.recv(4096) == b"":
                    break  # closed by the server, unanswered
            except socket.timeout:
                s.sendall(b"X")
        else:
            return  # never closed within the bound
    except OSError:
        pass  # reset by the server: closed all the same
    closed_after.append(time.monotonic() - start)


def timed(command):
    start = time.monotonic()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    return time.monotonic() - start, result.stdout.decode(errors="replace").strip()


def main():
    port, clients = int(sys.argv[1]), int(sys.argv[2])
    closed_after = []
    threads = [threading.Thread(target=trickle, args=(port, closed_after)) for _ in range(clients)]
    for t in threads:
        t.start()
    time.sleep(1.0)  # every trickler has begun
    get_s, get_code = timed(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-m", "60", *OTHER,
                             f"http://127.0.0.1:{port}/"])
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(b"u" * UPLOAD_BYTES)
        f.flush()
        up_s, up_code = timed(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-m", "60", *OTHER,
                               "-F", f"file1=@{f.name};filename=slow-bench-{clients}.bin",
                               f"http://127.0.0.1:{port}/recvfile.html"])
    down_s, down_code = timed(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-m", "60", *OTHER,
                               f"http://127.0.0.1:{port}/slow-bench-{clients}.bin"])
    for t in threads:
        t.join(timeout=TRICKLE_FOR_S + 5)
    worst_close = max(closed_after) if closed_after else 0.0
    print(f"{clients:2d} trickling clients: GET / {get_code} in {get_s:.2f} s "
          f"(ratio to the {LIMIT_S:.0f} s limit {get_s / LIMIT_S:.2f}); upload {up_code} in {up_s:.2f} s "
          f"(ratio {up_s / LIMIT_S:.2f}); download {down_code} in {down_s:.2f} s (ratio {down_s / LIMIT_S:.2f}); "
          f"{len(closed_after)}/{clients} tricklers closed by the server, "
          f"the last after {worst_close:.1f} s")
    ok = (get_code == up_code == down_code == "200" and max(get_s, up_s, down_s) < LIMIT_S
          and len(closed_after) == clients)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
