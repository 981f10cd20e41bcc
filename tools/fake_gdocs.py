#!/usr/bin/env python3
"""A fake Google Docs service for tests: ClientLogin (the three-line answer, one token per
service code), the Documents List feeds in Atom (all documents, folders, parents by link),
exports by resource type and format, each format with bytes of its own (spreadsheets only
with a token of the service "wise"), upload with
Slug, delete with If-Match and folder creation. One server plays the login, documents and
spreadsheets hosts; documents live in memory, seeded from a JSON file:

  [{"id": "f1", "type": "folder", "title": "Work"},
   {"id": "0Abc", "type": "spreadsheet", "title": "Budget", "parent": "f1", "content": "..."}]

Prints "PORT n" when it listens."""

import json
import os
import secrets
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fake_common as common  # noqa: E402

FULL = "/feeds/default/private/full"
KIND = "http://schemas.google.com/g/2005#kind"
DOCS_KIND = "http://schemas.google.com/docs/2007#%s"
PARENT = "http://schemas.google.com/docs/2007#parent"
POST = "http://schemas.google.com/g/2005#post"
FEED = "http://schemas.google.com/g/2005#feed"
EXPORTS = {
    "document": ("/feeds/download/documents/Export", "docID", {"doc": "application/msword", "pdf": "application/pdf"}),
    "presentation": ("/feeds/download/presentations/Export", "docID",
                     {"ppt": "application/vnd.ms-powerpoint", "pdf": "application/pdf"}),
    "spreadsheet": ("/feeds/download/spreadsheets/Export", "key",
                    {"xls": "application/vnd.ms-excel", "pdf": "application/pdf"}),
}
MEDIA = {"document": "text/html", "spreadsheet": "text/html", "presentation": "text/html", "drawing": "image/png"}


def extra_arguments(parser):
    parser.add_argument("--user", default="bob@gmail.test")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--seed", default="", help="a JSON file of documents")


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.tokens = {}  # Auth token -> service code
        self.docs = {}    # id -> dict(type, title, parent, content, media, updated)
        if args.seed:
            with open(args.seed, encoding="utf-8") as source:
                for doc in json.load(source):
                    self.add(doc.get("id") or secrets.token_hex(6), doc["type"], doc["title"], doc.get("parent"),
                             doc.get("content", "").encode("utf-8"), doc.get("media"))

    def add(self, doc_id, kind, title, parent, content=b"", media=None):
        self.docs[doc_id] = {"type": kind, "title": title, "parent": parent, "content": content,
                             "media": media or MEDIA.get(kind, "application/octet-stream"),
                             "updated": time.time()}
        return doc_id


class GdocsHandler(common.Handler):
    state = None

    # ------------------------------------------------------------ helpers

    def service(self):
        header = self.headers.get("Authorization") or ""
        prefix = "GoogleLogin auth="
        token = header[len(prefix):] if header.startswith(prefix) else ""
        with self.state.lock:
            return self.state.tokens.get(token)

    def refuse(self):
        self.log.write("REFUSED %s %s" % (self.command, self.path))
        return self.send(401, "<HTML><BODY>Token invalid</BODY></HTML>", "text/html")

    def self_url(self, doc_id, kind):
        return "%s%s/%s" % (self.base_url(), FULL, urllib.parse.quote("%s:%s" % (kind, doc_id), safe=""))

    def content_url(self, doc_id, doc):
        kind = doc["type"]
        if kind == "folder":
            return self.self_url(doc_id, kind) + "/contents"
        if kind in EXPORTS:
            path, key, _ = EXPORTS[kind]
            return "%s%s?%s=%s" % (self.base_url(), path, key, doc_id)
        return "%s/file/%s" % (self.base_url(), doc_id)

    def entry_xml(self, doc_id, doc):
        kind = doc["type"]
        updated = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(doc["updated"])) + ".000Z"
        me = self.self_url(doc_id, kind)
        media = "application/atom+xml;type=feed" if kind == "folder" else doc["media"]
        links = ["<link rel=%s type='application/atom+xml' href=%s/>" % (quoteattr(PARENT),
                                                                           quoteattr(self.self_url(doc["parent"], "folder")))]
        if not doc["parent"]:
            links = []
        links += ["<link rel='alternate' type='text/html' href=%s/>" % quoteattr(self.base_url() + "/open?id=" + doc_id),
                  "<link rel='self' type='application/atom+xml' href=%s/>" % quoteattr(me),
                  "<link rel='edit' type='application/atom+xml' href=%s/>" % quoteattr(me)]
        if kind == "folder":
            contents = me + "/contents"
            links += ["<link rel=%s type='application/atom+xml' href=%s/>" % (quoteattr(FEED), quoteattr(contents)),
                      "<link rel=%s type='application/atom+xml' href=%s/>" % (quoteattr(POST), quoteattr(contents))]
        return ("<entry gd:etag='\"%s\"'><id>%s</id><updated>%s</updated>"
                "<category scheme=%s term=%s label=%s/><title>%s</title>"
                "<content type=%s src=%s/>%s<gd:resourceId>%s:%s</gd:resourceId></entry>") % (
            secrets.token_hex(4), escape(me.replace(FULL, "/feeds/id")), updated, quoteattr(KIND),
            quoteattr(DOCS_KIND % kind), quoteattr(kind), escape(doc["title"]), quoteattr(media),
            quoteattr(self.content_url(doc_id, doc)), "".join(links), escape(kind), escape(doc_id))

    def feed_xml(self, docs, title):
        me = self.base_url() + FULL
        head = ("<?xml version='1.0' encoding='UTF-8'?>"
                "<feed xmlns='http://www.w3.org/2005/Atom' "
                "xmlns:docs='http://schemas.google.com/docs/2007' xmlns:gd='http://schemas.google.com/g/2005' "
                "gd:etag='W/\"feed\"'><id>%s</id><updated>%s</updated><title>%s</title>"
                "<link rel=%s type='application/atom+xml' href=%s/><link rel=%s type='application/atom+xml' href=%s/>"
                "<link rel='self' type='application/atom+xml' href=%s/>") % (
            escape(me), time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime()), escape(title), quoteattr(FEED),
            quoteattr(me), quoteattr(POST), quoteattr(me), quoteattr(me))
        return head + "".join(self.entry_xml(i, d) for i, d in docs) + "</feed>"

    def one_entry(self, doc_id, doc):
        return ("<?xml version='1.0' encoding='UTF-8'?>" + self.entry_xml(doc_id, doc).replace(
            "<entry ", "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005' "
            "xmlns:docs='http://schemas.google.com/docs/2007' ", 1))

    def doc_of(self, path):
        """The id of ".../full/<kind>%3A<id>", with the path already decoded."""
        rest = path[len(FULL) + 1:]
        if rest.endswith("/contents"):
            rest = rest[:-len("/contents")]
        _, _, doc_id = rest.partition(":")
        return doc_id

    # ------------------------------------------------------------ routes

    def do_POST(self):
        path, query = common.split_path(self.path)
        if path == "/accounts/ClientLogin":
            return self.client_login()
        self.log.write("POST %s" % path)
        if not self.service():
            self.body()
            return self.refuse()
        if self.headers.get("GData-Version") != "3.0":
            self.body()
            return self.send(400, "GData-Version missing")
        if path == FULL or (path.startswith(FULL + "/folder:") and path.endswith("/contents")):
            parent = self.doc_of(path) if path != FULL else None
            return self.create(parent)
        self.body()
        return self.send(404, "Not found")

    def do_GET(self):
        path, query = common.split_path(self.path)
        self.log.write("GET %s%s" % (path, "?" + urllib.parse.urlencode(query) if query else ""))
        service = self.service()
        if not service:
            return self.refuse()
        with self.state.lock:
            docs = list(self.state.docs.items())
        if path == FULL:
            return self.send(200, self.feed_xml([(i, d) for i, d in docs if d["type"] != "folder"],
                                                "Available Documents"), "application/atom+xml; charset=UTF-8")
        if path == FULL + "/-/folder":
            return self.send(200, self.feed_xml([(i, d) for i, d in docs if d["type"] == "folder"], "Folders"),
                             "application/atom+xml; charset=UTF-8")
        for kind, (export_path, key, formats) in EXPORTS.items():
            if path == export_path:
                return self.export(kind, query.get(key, ""), query.get("exportFormat", ""), formats, service)
        if path.startswith("/file/"):
            with self.state.lock:
                doc = self.state.docs.get(path[len("/file/"):])
            if not doc or doc["type"] == "folder":
                return self.send(404, "Not found")
            return self.send(200, doc["content"], doc["media"])
        return self.send(404, "Not found")

    def do_DELETE(self):
        path, query = common.split_path(self.path)
        self.log.write("DELETE %s If-Match=%s" % (path, self.headers.get("If-Match")))
        if not self.service():
            return self.refuse()
        if self.headers.get("If-Match") is None:
            return self.send(412, "If-Match missing")
        doc_id = self.doc_of(path)
        with self.state.lock:
            if doc_id not in self.state.docs:
                return self.send(404, "Not found")
            gone = [doc_id]
            while gone:  # a folder takes what it holds
                current = gone.pop()
                self.state.docs.pop(current, None)
                gone += [i for i, d in self.state.docs.items() if d["parent"] == current]
        return self.send(204)

    # ------------------------------------------------------------ work

    def client_login(self):
        raw = self.body().decode("utf-8", "replace")
        # The body ends with a line feed after the source; a form value never holds one.
        form = urllib.parse.parse_qs(raw.rstrip("\r\n"), keep_blank_values=True)
        value = {k: v[0] for k, v in form.items()}
        service = value.get("service", "")
        self.log.write("POST /accounts/ClientLogin service=%s source=%s" % (service, value.get("source", "")))
        if (value.get("accountType") != "HOSTED_OR_GOOGLE" or value.get("Email") != self.state.args.user
                or value.get("Passwd") != self.state.args.password or not service):
            return self.send(403, "Error=BadAuthentication\n")
        token = "%s-%s" % (service, secrets.token_hex(12))
        with self.state.lock:
            self.state.tokens[token] = service
        return self.send(200, "SID=%s\nLSID=%s\nAuth=%s\n" % (secrets.token_hex(8), secrets.token_hex(8), token))

    def export(self, kind, doc_id, fmt, formats, service):
        # Spreadsheets are served to the spreadsheet service's token alone.
        if kind == "spreadsheet" and service != "wise":
            return self.refuse()
        with self.state.lock:
            doc = self.state.docs.get(doc_id)
        if not doc or doc["type"] != kind or fmt not in formats:
            return self.send(404, "Not found")
        # Each format its own bytes, so a client that asks for the wrong one is caught.
        if fmt == "pdf":
            body = b"%PDF-1.4\n" + doc["content"]
        else:
            body = doc["content"] + b" as " + fmt.encode("ascii")
        return self.send(200, body, formats[fmt])

    def create(self, parent):
        body = self.body()
        content_type = (self.headers.get("Content-Type") or "").split(";")[0].strip()
        if content_type == "application/atom+xml":
            text = body.decode("utf-8", "replace")
            if DOCS_KIND % "folder" not in text or "<title>" not in text:
                return self.send(400, "Not a folder entry")
            title = text.split("<title>", 1)[1].split("</title>", 1)[0]
            kind, content, media = "folder", b"", None
        else:
            slug = self.headers.get("Slug")
            if slug is None or int(self.headers.get("Content-Length") or -1) != len(body):
                return self.send(400, "Slug or Content-Length missing")
            title, kind, content, media = urllib.parse.unquote(slug), "file", body, content_type
        with self.state.lock:
            if parent and parent not in self.state.docs:
                return self.send(404, "Folder not found")
            doc_id = self.state.add(secrets.token_hex(6), kind, title, parent, content, media)
            doc = self.state.docs[doc_id]
        self.log.write("CREATED %s %s" % (kind, title))
        return self.send(201, self.one_entry(doc_id, doc), "application/atom+xml; charset=UTF-8")


def main():
    args = common.arguments(__doc__.splitlines()[0], extra_arguments)
    GdocsHandler.state = State(args)
    return common.serve(GdocsHandler, args)


if __name__ == "__main__":
    sys.exit(main())
