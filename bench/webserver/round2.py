#!/usr/bin/env python3
"""The second round's figures against a running marlow-bench-server, each with its goal:
  chunked upload of BIG through the page's resumable path against one plain multipart POST;
  the same broken off at half and resumed (bytes sent twice);
  a folder of 1,000 files downloaded as ZIP against the plain download of one file as large;
  a GET / answered while another client trickles an upload at 1 KiB/s;
  the server's peak memory while clients ask for that folder as ZIP and read nothing.
Usage: round2.py PORT ROOT BIG_FILE SERVER_PID
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

PORT = int(sys.argv[1])
ROOT = sys.argv[2]
BIG = sys.argv[3]
SERVER_PID = int(sys.argv[4])
SIZE = os.path.getsize(BIG)
CHUNK = 8 * 1024 * 1024
BOUNDARY = "----marlowbench"
HOST = "127.0.0.1"
COOKIE = ""  # the upload cookie the server gave, sent back as a browser would
ZIP_MEMORY_CLIENTS = 6
ZIP_MEMORY_SECONDS = 10


def connect():
    s = socket.create_connection((HOST, PORT))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_answer(s):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = s.recv(65536)
        if not piece:
            raise RuntimeError("closed before the answer")
        data += piece
    global COOKIE
    head, body = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
        if line.lower().startswith(b"set-cookie:"):
            COOKIE = "Cookie: " + line.split(b":", 1)[1].split(b";")[0].strip().decode() + "\r\n"
    while len(body) < length:
        body += s.recv(65536)
    return int(head.split(b" ")[1]), body[:length]


def get_json(s, target):
    s.sendall(f"GET {target} HTTP/1.1\r\nHost: {HOST}\r\nX-Marlow-Upload: 1\r\n{COOKIE}\r\n".encode())
    status, body = read_answer(s)
    return json.loads(body) if status == 200 else None


def post_slice(s, target, f, offset, count, name, cut_after=None):
    """Multipart POST of count bytes of f from offset; bytes of the file sent."""
    part = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"{name}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode()
    tail = f"\r\n--{BOUNDARY}--\r\n".encode()
    head = (f"POST {target} HTTP/1.1\r\nHost: {HOST}\r\nX-Marlow-Upload: 1\r\n{COOKIE}"
            f"Content-Type: multipart/form-data; boundary={BOUNDARY}\r\n"
            f"Content-Length: {len(part) + count + len(tail)}\r\n\r\n").encode()
    s.sendall(head + part)
    if cut_after is not None:
        s.sendfile(f, offset, cut_after)
        return cut_after, None
    s.sendfile(f, offset, count)
    s.sendall(tail)
    status, body = read_answer(s)
    return count, (json.loads(body) if status == 200 else None)


def chunked_upload(folder, name, mtime, break_at=None):
    """Sends BIG in chunks; returns (seconds, bytes of the file sent)."""
    sent = 0
    start = time.time()
    s = connect()
    state = get_json(s, f"/{folder}/recvfile.html?act=resume&name={name}&size={SIZE}&mtime={mtime}")
    token, offset = state["token"], state["offset"]
    with open(BIG, "rb") as f:
        while True:
            count = min(CHUNK, SIZE - offset)
            target = f"/{folder}/recvfile.html?act=chunk&token={token}&offset={offset}&size={SIZE}"
            if break_at is not None and offset + count > break_at:
                # The lid closes in the middle of a chunk: the connection is cut.
                n, _ = post_slice(s, target, f, offset, count, name, cut_after=break_at - offset)
                sent += n
                s.close()
                break_at = None
                s = connect()
                state = get_json(s, f"/{folder}/recvfile.html?act=resume&name={name}&size={SIZE}&mtime={mtime}")
                offset = state["offset"]
                continue
            try:
                n, answer = post_slice(s, target, f, offset, count, name)
            except (OSError, RuntimeError):
                n, answer = count, None  # refused while sending: counted as sent
            sent += n
            if answer is None:
                # As the page does: the connection broke, or the chunk came while the broken
                # one's last bytes were still being stored (409); ask where to go on.
                s.close()
                s = connect()
                state = get_json(s, f"/{folder}/recvfile.html?act=resume&name={name}&size={SIZE}&mtime={mtime}")
                offset = state["offset"]
                continue
            offset = answer["offset"]
            if answer.get("done"):
                break
    s.close()
    return time.time() - start, sent


def plain_upload(folder, name):
    start = time.time()
    s = connect()
    with open(BIG, "rb") as f:
        post_slice(s, f"/{folder}/recvfile.html", f, 0, SIZE, name)
    s.close()
    return time.time() - start


def fresh(folder):
    path = os.path.join(ROOT, folder)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def curl_time(url):
    out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total} %{size_download}", url],
                         capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), int(out[1])


def main():
    mib = SIZE / 1048576
    # --- chunked against plain ---
    plain, chunked = [], []
    for round_ in range(3):
        fresh("plainup")
        plain.append(plain_upload("plainup", "big.bin"))
        fresh("chunkup")
        t, _ = chunked_upload("chunkup", "big.bin", 1000 + round_)
        chunked.append(t)
        assert os.path.getsize(os.path.join(ROOT, "chunkup", "big.bin")) == SIZE
    p, c = min(plain), min(chunked)
    print(f"upload {mib:.0f} MiB: plain POST {p:.2f} s ({mib / p:.0f} MiB/s), chunked {c:.2f} s "
          f"({mib / c:.0f} MiB/s); ratio chunked/plain throughput {p / c:.2f} (goal >= 0.9)")
    fresh("chunkup")
    t, sent = chunked_upload("chunkup", "big.bin", 7, break_at=SIZE // 2 + CHUNK // 2)
    same = subprocess.run(["cmp", "-s", BIG, os.path.join(ROOT, "chunkup", "big.bin")]).returncode == 0
    print(f"  broken off at half and resumed: {sent - SIZE} bytes sent twice, "
          f"{(sent - SIZE) * 100 / SIZE:.1f} % of the file (goal <= 10 %); file {'intact' if same else 'DIFFERS'}")
    shutil.rmtree(os.path.join(ROOT, "chunkup"), ignore_errors=True)
    shutil.rmtree(os.path.join(ROOT, "plainup"), ignore_errors=True)

    # --- a folder of 1,000 files as ZIP against one file as large ---
    folder = os.path.join(ROOT, "zipme")
    os.makedirs(folder, exist_ok=True)
    each = SIZE // 1000
    with open(BIG, "rb") as f:
        for i in range(1000):
            with open(os.path.join(folder, f"clip {i:04d}.mp4"), "wb") as out:
                out.write(f.read(each))
    total = each * 1000
    curl_time(f"http://{HOST}:{PORT}/zipme/?act=zip")  # page cache
    zips, files = [], []
    for _ in range(5):
        zips.append(curl_time(f"http://{HOST}:{PORT}/zipme/?act=zip"))
        files.append(curl_time(f"http://{HOST}:{PORT}/{os.path.basename(BIG)}"))
    zt, zbytes = min(zips)
    ft, fbytes = min(files)
    zrate, frate = total / zt / 1048576, fbytes / ft / 1048576
    print(f"folder of 1,000 files ({total / 1048576:.0f} MiB) as ZIP: {zt:.2f} s ({zrate:.0f} MiB/s of content, "
          f"{zbytes} bytes); plain download {ft:.2f} s ({frate:.0f} MiB/s); ratio {zrate / frate:.2f} (goal >= 0.8)")

    # --- clients that ask for the folder as ZIP and read nothing ---
    def rss_kib(field):
        with open(f"/proc/{SERVER_PID}/status") as status:
            for line in status:
                if line.startswith(field):
                    return int(line.split()[1])
        return 0

    for clients in (1, ZIP_MEMORY_CLIENTS):
        with open(f"/proc/{SERVER_PID}/clear_refs", "w") as clear:
            clear.write("5")  # VmHWM starts again from what is resident now
        before = rss_kib("VmRSS")
        idle = []
        for _ in range(clients):
            c = connect()
            c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            c.sendall(f"GET /zipme/?act=zip HTTP/1.1\r\nHost: {HOST}\r\n\r\n".encode())
            idle.append(c)
        time.sleep(ZIP_MEMORY_SECONDS)
        during = rss_kib("VmRSS")
        for c in idle:
            c.close()
        peak = rss_kib("VmHWM")
        goal = " (goal under 64 MiB)" if clients == 1 else ""
        print(f"{clients} client(s) asking for the folder as ZIP and reading nothing for {ZIP_MEMORY_SECONDS} s: "
              f"resident {before // 1024} MiB before, {during // 1024} MiB during; peak {peak // 1024} MiB "
              f"(VmHWM){goal}")
        time.sleep(1)
    shutil.rmtree(folder, ignore_errors=True)

    # --- a GET / while another client trickles an upload at 1 KiB/s ---
    stop = threading.Event()

    def trickle():
        s = connect()
        s.sendall((f"POST /recvfile.html HTTP/1.1\r\nHost: {HOST}\r\n"
                   f"Content-Type: multipart/form-data; boundary={BOUNDARY}\r\nContent-Length: 10000000\r\n\r\n"
                   f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"f\"; filename=\"trickle.bin\"\r\n\r\n").encode())
        while not stop.is_set():
            try:
                s.sendall(b"t" * 1024)
            except OSError:
                break
            stop.wait(1.0)
        s.close()

    thread = threading.Thread(target=trickle)
    thread.start()
    time.sleep(1.5)
    waits = []
    for _ in range(5):
        t, _ = curl_time(f"http://{HOST}:{PORT}/")
        waits.append(t)
        time.sleep(0.3)
    stop.set()
    thread.join()
    print(f"GET / while another client trickles an upload at 1 KiB/s: worst {max(waits) * 1000:.0f} ms, "
          f"best {min(waits) * 1000:.0f} ms of 5 (goal within 100 ms)")


main()
