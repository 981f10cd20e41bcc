#!/usr/bin/env python3
"""A fake Kanbox service for tests: OAuth 2 (the authorization page with the out-of-band
redirect, token exchange and renewal) and the REST interface (account info, listing, folders,
create, delete, download, upload, server-side copy, thumbnails) over the served folder.

Answers are JSON written as the service wrote it: ASCII only, "\\/" for "/", "\\uXXXX" for
other characters, keys in a fixed order. One server plays the authorization, API, upload and
web hosts. Prints "PORT n" when it listens."""

import datetime
import html
import json
import os
import secrets
import shutil
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fake_common as common  # noqa: E402

OOB = "urn:ietf:wg:oauth:2.0:oob"
IMAGE_TYPES = {".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".png": "image/png", ".gif": "image/gif"}


def extra_arguments(parser):
    parser.add_argument("--client-id", default="0123456789abcdef0123456789abcdef")
    parser.add_argument("--client-secret", default="fedcba9876543210fedcba9876543210")
    parser.add_argument("--email", default="bob@kanbox.test")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--code", default="", help="an authorization code that is always valid")
    parser.add_argument("--refresh-token", default="", help="a refresh token that is always valid")
    parser.add_argument("--expires-in", type=int, default=3600)
    parser.add_argument("--quota", type=int, default=2147483648)
    parser.add_argument("--used", type=int, default=1073741824)
    parser.add_argument("--copy-status", default="ok", help="the status text of every copy answer")
    parser.add_argument("--body-delay", type=float, default=0,
                        help="seconds between the head and the body of copy and delete answers")


def kanbox_json(value):
    """JSON as the service wrote it: ASCII with escaped slashes, no spaces."""
    return json.dumps(value, ensure_ascii=True, separators=(",", ":")).replace("/", "\\/")


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.codes = {args.code} if args.code else set()
        self.refresh = {args.refresh_token} if args.refresh_token else set()
        self.access = {}  # token -> expiry (seconds since 1970)


class KanboxHandler(common.Handler):
    state = None

    # ------------------------------------------------------------ helpers

    def answer(self, status, value):
        self.send(status, kanbox_json(value), "application/json")

    def answer_late(self, status, value):
        """An answer whose body follows its head after --body-delay seconds."""
        body = kanbox_json(value).encode("ascii")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        time.sleep(self.state.args.body_delay)
        self.wfile.write(body)

    def authorized(self):
        header = self.headers.get("Authorization") or ""
        token = header[len("Bearer "):] if header.startswith("Bearer ") else ""
        with self.state.lock:
            expiry = self.state.access.get(token)
        if expiry is None or expiry <= time.time():
            self.log.write("REFUSED %s %s" % (self.command, self.path))
            self.answer(401, {"error": "invalid_token"})
            return False
        return True

    def local(self, path):
        found = common.inside(self.server_root, path)
        if found is None:
            self.answer(400, {"status": "error_path"})
        return found

    @property
    def server_root(self):
        return self.state.args.root

    def entry(self, local, service_path):
        stat = os.stat(local)
        modified = datetime.datetime.fromtimestamp(int(stat.st_mtime), datetime.timezone.utc)
        folder = os.path.isdir(local)
        return {
            "fullPath": service_path,
            "modificationDate": modified.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "isFolder": folder,
            "fileSize": 0 if folder else stat.st_size,
            "isShared": False,
        }

    # ------------------------------------------------------------ routes

    def do_GET(self):
        path, query = common.split_path(self.path)
        self.log.write("GET %s" % path)
        if path == "/0/auth":
            return self.auth_page(query)
        if path == "/favicon.ico":  # asked for by the web view; not the service's
            return self.send(404, "", "text/plain")
        if path == "/register/reg":
            return self.send(200, "<html><body><h1>Kanbox</h1><p>Register</p></body></html>", "text/html")
        if not self.authorized():
            return None
        if path == "/0/info":
            return self.answer(200, {"email": self.state.args.email, "spaceQuota": self.state.args.quota,
                                     "spaceUsed": self.state.args.used})
        for prefix, route in (("/0/list", self.listing), ("/0/create_folder", self.create_folder),
                              ("/0/delete", self.delete), ("/0/download", self.download),
                              ("/0/thumbnail", self.thumbnail)):
            if path == prefix or path.startswith(prefix + "/"):
                return route(path[len(prefix):] or "/", query)
        return self.answer(404, {"status": "error_not_found"})

    def do_POST(self):
        path, query = common.split_path(self.path)
        if path == "/0/token":
            return self.token()
        if path == "/0/auth":
            return self.approve()
        self.log.write("POST %s" % path)
        if not self.authorized():
            self.body()
            return None
        if path.startswith("/0/upload/"):
            return self.upload(path[len("/0/upload"):])
        if path.startswith("/0/copy/"):
            self.body()
            return self.copy(path[len("/0/copy"):], query)
        self.body()
        return self.answer(404, {"status": "error_not_found"})

    # ------------------------------------------------------------ OAuth

    def auth_page(self, query):
        args = self.state.args
        if (query.get("response_type") != "code" or query.get("client_id") != args.client_id
                or query.get("redirect_uri") != OOB):
            return self.send(400, "<html><body>invalid_request</body></html>", "text/html")
        page = ("<!DOCTYPE html><html><head><meta charset='utf-8'>"
                "<meta name='viewport' content='width=device-width, initial-scale=1'><title>Kanbox</title>"
                "<style>body{margin:0;font-family:sans-serif;background:#eef2f7;color:#223}"
                "main{max-width:420px;margin:0 auto;padding:28px 20px}"
                "h1{margin:0 0 6px;font-size:26px;color:#1d6fb8}p{margin:0 0 18px;font-size:15px;color:#556}"
                "input{display:block;box-sizing:border-box;width:100%%;margin:0 0 12px;padding:11px;font-size:16px;"
                "border:1px solid #b8c4d2;border-radius:6px;background:#fff}"
                "button{width:100%%;padding:12px;font-size:17px;color:#fff;background:#1d6fb8;border:0;"
                "border-radius:6px}</style></head><body><main>"
                "<h1>Kanbox</h1><p>Sign in to let this application use the files of your account.</p>"
                "<form method='post' action='/0/auth'>"
                "<input type='hidden' name='client_id' value='%s'>"
                "<input id='email' name='email' type='email' placeholder='E-mail'>"
                "<input id='password' name='password' type='password' placeholder='Password'>"
                "<button id='approve' type='submit'>Authorize</button>"
                "</form></main></body></html>") % html.escape(args.client_id)
        return self.send(200, page, "text/html; charset=utf-8")

    def approve(self):
        form = urllib.parse.parse_qs(self.body().decode("utf-8", "replace"), keep_blank_values=True)
        email = form.get("email", [""])[0]
        password = form.get("password", [""])[0]
        self.log.write("POST /0/auth email=%s" % email)
        if email != self.state.args.email or password != self.state.args.password:
            return self.send(200, "<html><body><p id='error'>Wrong e-mail or password</p></body></html>",
                             "text/html")
        code = secrets.token_hex(8)
        with self.state.lock:
            self.state.codes.add(code)
        return self.send(302, "", headers={"Location": OOB + "?code=" + code})

    def token(self):
        args = self.state.args
        content_type = self.headers.get("Content-Type") or ""
        form = urllib.parse.parse_qs(self.body().decode("ascii", "replace"), keep_blank_values=True)
        grant = form.get("grant_type", [""])[0]
        self.log.write("POST /0/token grant_type=%s" % grant)
        if (content_type != "application/x-www-form-urlencoded" or form.get("client_id", [""])[0] != args.client_id
                or form.get("client_secret", [""])[0] != args.client_secret):
            return self.answer(400, {"error": "invalid_client"})
        with self.state.lock:
            if grant == "authorization_code":
                code = form.get("code", [""])[0]
                if code not in self.state.codes or form.get("redirect_uri", [""])[0] != OOB:
                    return self.answer(400, {"error": "invalid_grant"})
                if code != args.code:
                    self.state.codes.discard(code)
                refresh = secrets.token_hex(16)
                self.state.refresh.add(refresh)
            elif grant == "refresh_token":
                refresh = form.get("refresh_token", [""])[0]
                if refresh not in self.state.refresh:
                    return self.answer(400, {"error": "invalid_grant"})
            else:
                return self.answer(400, {"error": "unsupported_grant_type"})
            access = secrets.token_hex(16)
            # The lifetime announced may be 0 (renew at once); the token still answers a while.
            self.state.access[access] = time.time() + max(args.expires_in, 60)
        # The lifetime is followed by the next key's opening quote, as the client expects.
        return self.answer(200, {"access_token": access, "expires_in": args.expires_in,
                                 "refresh_token": refresh, "scope": "all"})

    # ------------------------------------------------------------ files

    def listing(self, path, query):
        local = self.local(path)
        if local is None:
            return None
        if not os.path.isdir(local):
            return self.answer(404, {"status": "error_not_found"})
        base = "" if path == "/" else path.rstrip("/")
        contents = [self.entry(os.path.join(local, name), base + "/" + name) for name in sorted(os.listdir(local))]
        return self.answer(200, {"status": "ok", "hash": len(contents), "contents": contents})

    def create_folder(self, path, query):
        local = self.local(path)
        if local is None:
            return None
        if os.path.exists(local):
            return self.answer(200, {"status": "error_folder_exists"})
        if not os.path.isdir(os.path.dirname(local)):
            return self.answer(200, {"status": "error_parent_not_found"})
        os.mkdir(local)
        return self.answer(200, {"status": "ok"})

    def delete(self, path, query):
        local = self.local(path)
        if local is None:
            return None
        if os.path.realpath(local) == os.path.realpath(self.server_root) or not os.path.exists(local):
            return self.answer_late(200, {"status": "error_not_found"})
        if os.path.isdir(local):
            shutil.rmtree(local)
        else:
            os.unlink(local)
        return self.answer_late(200, {"status": "ok"})

    def download(self, path, query):
        local = self.local(path)
        if local is None:
            return None
        if not os.path.isfile(local):
            return self.answer(404, {"status": "error_not_found"})
        return self.send_file(local)

    def thumbnail(self, path, query):
        local = self.local(path)
        if local is None:
            return None
        kind = IMAGE_TYPES.get(os.path.splitext(local)[1].lower())
        if not kind or not os.path.isfile(local) or query.get("size") != "small":
            return self.answer(404, {"status": "error_not_found"})
        return self.send_file(local, kind)

    def upload(self, path):
        local = common.inside(self.server_root, path)
        if local is None or not os.path.isdir(os.path.dirname(local)):
            self.body()
            return self.answer(400, {"status": "error_path"})
        with open(local + ".part", "wb") as out:
            self.body_to(out)
        os.replace(local + ".part", local)
        return self.answer(200, {"status": "ok"})

    def copy(self, path, query):
        source = self.local(path)
        if source is None:
            return None
        target = common.inside(self.server_root, query.get("destination_path", ""))
        self.log.write("COPY %s -> %s" % (path, query.get("destination_path", "")))
        if target is None or not os.path.exists(source) or not os.path.isdir(os.path.dirname(target)):
            return self.answer_late(200, {"status": "error_not_found"})
        status = self.state.args.copy_status
        if status == "ok":
            if os.path.isdir(source):
                shutil.copytree(source, target)
            else:
                shutil.copyfile(source, target)
        return self.answer_late(200, {"status": status})


def main():
    args = common.arguments(__doc__.splitlines()[0], extra_arguments)
    KanboxHandler.state = State(args)
    return common.serve(KanboxHandler, args)


if __name__ == "__main__":
    sys.exit(main())
