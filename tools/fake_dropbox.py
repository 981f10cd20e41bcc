#!/usr/bin/env python3
"""A fake Dropbox service for tests, speaking Dropbox's HTTP interface version 2 with bearer
tokens: users/get_current_account, files/list_folder and list_folder/continue (cursors, pages
of --page-size entries), create_folder_v2, delete_v2, download, upload (at most 150 MiB) and
upload sessions (start, append_v2, finish). One server plays the API and content hosts; files
live in the served folder. Prints "PORT n" when it listens."""

import base64
import datetime
import hashlib
import json
import os
import secrets
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fake_common as common  # noqa: E402

UPLOAD_LIMIT = 150 * 1024 * 1024


def extra_arguments(parser):
    parser.add_argument("--token", action="append", default=[], help="an access token that is accepted")
    parser.add_argument("--email", default="bob@dropbox.test")
    parser.add_argument("--page-size", type=int, default=2000)


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.sessions = {}  # id -> temporary file path
        self.spool = tempfile.mkdtemp(prefix="fake_dropbox_")


def error(summary, tag, **detail):
    value = {".tag": tag}
    value.update(detail)
    return {"error_summary": summary, "error": value}


class DropboxHandler(common.Handler):
    state = None

    # ------------------------------------------------------------ helpers

    def authorized(self):
        header = self.headers.get("Authorization") or ""
        token = header[len("Bearer "):] if header.startswith("Bearer ") else ""
        if token and token in self.state.args.token:
            return True
        self.body()
        self.log.write("REFUSED %s" % self.path)
        summary = "invalid_access_token/..." if token else "missing_token/..."
        self.send_json(401, error(summary, "invalid_access_token" if token else "missing_token"))
        return False

    def rpc_argument(self):
        try:
            return json.loads(self.body().decode("utf-8") or "null")
        except ValueError:
            self.send(400, "Error in call to API function: request body could not be decoded as JSON")
            return Ellipsis

    def header_argument(self):
        raw = self.headers.get("Dropbox-API-Arg")
        try:
            # HTTP headers are ASCII: the client escapes everything else.
            raw.encode("ascii")
            return json.loads(raw)
        except (AttributeError, UnicodeError, ValueError):
            self.body()
            self.send(400, "Error in call to API function: bad Dropbox-API-Arg header")
            return Ellipsis

    def local(self, path):
        if path not in ("",) and not path.startswith("/"):
            return None
        return common.inside(self.state.args.root, path)

    def metadata(self, local, display):
        name = display.rsplit("/", 1)[-1]
        value = {".tag": "folder" if os.path.isdir(local) else "file", "name": name,
                 "path_lower": display.lower(), "path_display": display,
                 "id": "id:" + hashlib.sha1(display.lower().encode("utf-8")).hexdigest()[:16]}
        if value[".tag"] == "file":
            stat = os.stat(local)
            when = datetime.datetime.fromtimestamp(int(stat.st_mtime), datetime.timezone.utc)
            value.update({"client_modified": when.strftime("%Y-%m-%dT%H:%M:%SZ"),
                          "server_modified": when.strftime("%Y-%m-%dT%H:%M:%SZ"),
                          "rev": secrets.token_hex(6), "size": stat.st_size})
        return value

    def not_found(self, summary):
        return self.send_json(409, error(summary + "/not_found/..", "path", path={".tag": "not_found"}))

    # ------------------------------------------------------------ routes

    def do_POST(self):
        path, _ = common.split_path(self.path)
        self.log.write("POST %s" % path)
        if not self.authorized():
            return None
        routes = {
            "/2/users/get_current_account": self.account,
            "/2/files/list_folder": self.list_folder,
            "/2/files/list_folder/continue": self.list_continue,
            "/2/files/create_folder_v2": self.create_folder,
            "/2/files/delete_v2": self.delete,
            "/2/files/download": self.download,
            "/2/files/upload": self.upload,
            "/2/files/upload_session/start": self.session_start,
            "/2/files/upload_session/append_v2": self.session_append,
            "/2/files/upload_session/finish": self.session_finish,
        }
        route = routes.get(path)
        if not route:
            self.body()
            return self.send(404, "Unknown API function")
        return route()

    def account(self):
        if self.rpc_argument() is Ellipsis:
            return None
        return self.send_json(200, {"account_id": "dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc",
                                    "name": {"given_name": "Bob", "surname": "Test", "display_name": "Bob Test"},
                                    "email": self.state.args.email, "email_verified": True, "disabled": False})

    def page(self, folder, offset):
        local = self.local(folder)
        names = sorted(os.listdir(local))
        size = self.state.args.page_size
        chosen = names[offset:offset + size]
        entries = [self.metadata(os.path.join(local, n), folder + "/" + n) for n in chosen]
        more = offset + size < len(names)
        cursor = base64.urlsafe_b64encode(json.dumps({"path": folder, "offset": offset + len(chosen)})
                                          .encode("utf-8")).decode("ascii")
        return self.send_json(200, {"entries": entries, "cursor": cursor, "has_more": more})

    def list_folder(self):
        argument = self.rpc_argument()
        if argument is Ellipsis:
            return None
        folder = (argument or {}).get("path", None)
        if folder is None or folder == "/":
            return self.send(400, "Error in call to API function \"files/list_folder\": "
                                  "request body: path: the root folder is \"\"")
        local = self.local(folder)
        if local is None or not os.path.isdir(local):
            return self.not_found("path")
        return self.page(folder, 0)

    def list_continue(self):
        argument = self.rpc_argument()
        if argument is Ellipsis:
            return None
        try:
            cursor = json.loads(base64.urlsafe_b64decode((argument or {}).get("cursor", "")))
        except ValueError:
            return self.send_json(409, error("reset/..", "reset"))
        local = self.local(cursor["path"])
        if local is None or not os.path.isdir(local):
            return self.send_json(409, error("reset/..", "reset"))
        return self.page(cursor["path"], cursor["offset"])

    def create_folder(self):
        argument = self.rpc_argument()
        if argument is Ellipsis:
            return None
        folder = (argument or {}).get("path", "")
        local = self.local(folder)
        if local is None or not folder:
            return self.send_json(409, error("path/malformed_path/..", "path", path={".tag": "malformed_path"}))
        if os.path.exists(local):
            return self.send_json(409, error("path/conflict/folder/..", "path",
                                             path={".tag": "conflict", "conflict": {".tag": "folder"}}))
        os.makedirs(local)
        return self.send_json(200, {"metadata": self.metadata(local, folder)})

    def delete(self):
        argument = self.rpc_argument()
        if argument is Ellipsis:
            return None
        target = (argument or {}).get("path", "")
        local = self.local(target)
        if local is None or not target or not os.path.exists(local):
            return self.send_json(409, error("path_lookup/not_found/..", "path_lookup",
                                             path_lookup={".tag": "not_found"}))
        value = self.metadata(local, target)
        if os.path.isdir(local):
            shutil.rmtree(local)
        else:
            os.unlink(local)
        return self.send_json(200, {"metadata": value})

    def download(self):
        argument = self.header_argument()
        if argument is Ellipsis:
            return None
        self.body()
        target = argument.get("path", "")
        local = self.local(target)
        if local is None or not os.path.isfile(local):
            return self.not_found("path")
        return self.send_file(local, headers={"Dropbox-API-Result": json.dumps(self.metadata(local, target))})

    def commit(self, source, commit):
        target = commit.get("path", "")
        local = self.local(target)
        if local is None or not target or not os.path.isdir(os.path.dirname(local)):
            os.unlink(source)
            return self.send_json(409, error("path/malformed_path/..", "path", reason={".tag": "malformed_path"}))
        if os.path.exists(local) and commit.get("mode", "add") == "add":
            os.unlink(source)
            return self.send_json(409, error("path/conflict/file/..", "path",
                                             reason={".tag": "conflict", "conflict": {".tag": "file"}}))
        shutil.move(source, local)
        return self.send_json(200, self.metadata(local, target))

    def upload(self):
        argument = self.header_argument()
        if argument is Ellipsis:
            return None
        if int(self.headers.get("Content-Length") or 0) > UPLOAD_LIMIT:
            self.body()
            return self.send(400, "Error in call to API function \"files/upload\": "
                                  "request body is too large, use an upload session")
        spool = os.path.join(self.state.spool, secrets.token_hex(8))
        with open(spool, "wb") as out:
            self.body_to(out)
        return self.commit(spool, argument)

    def session_start(self):
        argument = self.header_argument()
        if argument is Ellipsis:
            return None
        session = secrets.token_hex(12)
        spool = os.path.join(self.state.spool, session)
        with open(spool, "wb") as out:
            self.body_to(out)
        with self.state.lock:
            self.state.sessions[session] = spool
        return self.send_json(200, {"session_id": session})

    def session_file(self, cursor):
        with self.state.lock:
            spool = self.state.sessions.get((cursor or {}).get("session_id", ""))
        if not spool:
            self.body()
            self.send_json(409, error("not_found/..", "not_found"))
            return None
        offset = os.path.getsize(spool)
        if cursor.get("offset") != offset:
            self.body()
            self.send_json(409, error("incorrect_offset/..", "incorrect_offset", correct_offset=offset))
            return None
        return spool

    def session_append(self):
        argument = self.header_argument()
        if argument is Ellipsis:
            return None
        spool = self.session_file(argument.get("cursor"))
        if not spool:
            return None
        if int(self.headers.get("Content-Length") or 0) > UPLOAD_LIMIT:
            self.body()
            return self.send(400, "request body is too large")
        with open(spool, "ab") as out:
            self.body_to(out)
        return self.send(200, "null", "application/json")

    def session_finish(self):
        argument = self.header_argument()
        if argument is Ellipsis:
            return None
        spool = self.session_file(argument.get("cursor"))
        if not spool:
            return None
        with open(spool, "ab") as out:
            self.body_to(out)
        with self.state.lock:
            self.state.sessions.pop(argument["cursor"]["session_id"], None)
        return self.commit(spool, argument.get("commit") or {})


def main():
    args = common.arguments(__doc__.splitlines()[0], extra_arguments)
    DropboxHandler.state = State(args)
    try:
        return common.serve(DropboxHandler, args)
    finally:
        shutil.rmtree(DropboxHandler.state.spool, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
