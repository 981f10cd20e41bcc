"""What the fake cloud services share: a threaded HTTP/1.1 server on loopback that prints its
port, a request log the tests read, and file paths kept inside the served folder.

Used only by tests; each fake is started on a free port per test and stopped with it."""

import argparse
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def arguments(description, extra=None):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--port", type=int, default=0, help="0: a free port")
    parser.add_argument("--root", required=True, help="the served folder")
    parser.add_argument("--log", default="", help="one line per request")
    if extra:
        extra(parser)
    return parser.parse_args()


class Log:
    """Appends one line per request; the tests count the lines they care about."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, line):
        if not self.path:
            return
        with self.lock, open(self.path, "a", encoding="utf-8") as out:
            out.write(line.replace("\n", " ") + "\n")


def inside(root, path):
    """The local path of a service path, or None when it leaves the served folder."""
    parts = [p for p in path.split("/") if p not in ("", ".")]
    if any(p == ".." or "\0" in p for p in parts):
        return None
    local = os.path.join(root, *parts) if parts else root
    real_root = os.path.realpath(root)
    real = os.path.realpath(local)
    if real != real_root and not real.startswith(real_root + os.sep):
        return None
    return local


def split_path(raw):
    """The decoded path and the decoded query of a request line's target."""
    parts = urllib.parse.urlsplit(raw)
    query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
    return urllib.parse.unquote(parts.path), {k: v[0] for k, v in query.items()}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeService/1.0"
    log = Log("")

    def log_message(self, fmt, *args):  # quiet: the request log is the record
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        chunks = []
        while length > 0:
            chunk = self.rfile.read(min(length, 1 << 20))
            if not chunk:
                break
            chunks.append(chunk)
            length -= len(chunk)
        return b"".join(chunks)

    def body_to(self, out):
        """Streams the body into an open file; returns the byte count."""
        length = int(self.headers.get("Content-Length") or 0)
        total = 0
        while length > 0:
            chunk = self.rfile.read(min(length, 1 << 20))
            if not chunk:
                break
            out.write(chunk)
            total += len(chunk)
            length -= len(chunk)
        return total

    def send(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, status, value, headers=None):
        self.send(status, json.dumps(value), "application/json", headers)

    def send_file(self, path, content_type="application/octet-stream", headers=None):
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(size))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        with open(path, "rb") as source:
            while True:
                chunk = source.read(1 << 20)
                if not chunk:
                    break
                self.wfile.write(chunk)

    def base_url(self):
        return "http://" + (self.headers.get("Host") or "127.0.0.1")


def watch_parent():
    """Ends the fake when the test that started it is gone, however it ended."""
    parent = os.getppid()

    def run():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=run, daemon=True).start()


def serve(handler_class, args):
    watch_parent()
    handler_class.log = Log(args.log)
    os.makedirs(args.root, exist_ok=True)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler_class)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit("fake_common.py is used by the fake services")
