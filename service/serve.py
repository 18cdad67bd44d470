#!/usr/bin/env python3
"""The Brelvon studio service for this machine: serves the web application,
its four scripts and the version document on 127.0.0.1.

    serve.py [--port N] [--latest VERSION] [--log FILE] [--root DIR] [--timeout SECONDS]

Port 0 (the default) takes a free port. The first line on standard output is
"listening on http://127.0.0.1:PORT", so a caller can wait for it. The studio's
files are the ones the manifest of the studio root DIR names
(studio-files.json, which service/studio/build.py writes from
studio-files.txt), read from there: by default the root the build makes,
studio-root in the build folder (BRELVON_BUILD_DIR, else build/ of the clone).

It answers only requests addressed to 127.0.0.1 or localhost with its own
port (a web page on another name that resolves here, DNS rebinding, gets
nothing), and gives each connection a time limit (--timeout, default 10 s)
and its request at most 16 KB, so slow or oversized clients hold no thread.
"""
import argparse
import io
import json
import os
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ROOT = os.path.join(os.environ.get("BRELVON_BUILD_DIR") or os.path.join(os.path.dirname(HERE), "build"), "studio-root")
VERSION_PATH = "/plugin/version.json"
VERSION_FILE = os.path.join(os.path.dirname(HERE), "VERSION")
MAX_REQUEST_BYTES = 16 * 1024


def studio_routes(root):
    """Exact paths only: nothing else of the studio root is reachable. The page
    answers with and without its trailing "/"."""
    routes = {}
    with open(os.path.join(root, "studio-files.json"), encoding="utf-8") as f:
        for entry in json.load(f)["files"]:
            path, mime = entry["path"], entry["type"]
            routes[path] = (entry["file"], mime + "; charset=utf-8")
            if mime == "text/html" and path.endswith("/"):
                routes[path.rstrip("/")] = routes[path]
    return routes


def product_version():
    with open(VERSION_FILE, encoding="utf-8") as f:
        return f.readline().strip()


def version_document(latest):
    """plugin/version.json with "latest" first: the version given, else the
    product's own (VERSION), which announces nothing."""
    with open(os.path.join(HERE, "plugin", "version.json"), encoding="utf-8") as f:
        rest = json.load(f)
    document = {"latest": latest or product_version()}
    document.update(rest)
    return json.dumps(document).encode("utf-8")


def make_handler(latest, log, root, routes, connection_seconds=10.0):
    class Handler(BaseHTTPRequestHandler):
        server_version = "BrelvonStudio/1"

        def handle(self):
            # One request per connection, its head read here within the
            # connection's time and size limits before the usual parsing.
            self.deadline = time.monotonic() + connection_seconds
            head = self.read_head()
            if head is None:
                return
            if len(head) > MAX_REQUEST_BYTES:
                self.within_deadline()
                self.connection.sendall(b"HTTP/1.0 431 Request Header Fields Too Large\r\n"
                                        b"Content-Length: 0\r\nConnection: close\r\n\r\n")
                return
            self.rfile = io.BytesIO(head)
            self.within_deadline()
            self.handle_one_request()

        def read_head(self):
            """The request line and headers; longer than the limit when the
            client sends more; None when it is too slow or goes away."""
            head = b""
            while b"\r\n\r\n" not in head and b"\n\n" not in head:
                if len(head) > MAX_REQUEST_BYTES:
                    return head
                if not self.within_deadline():
                    return None
                try:
                    chunk = self.connection.recv(4096)
                except OSError:
                    return None
                if not chunk:
                    return None
                head += chunk
            return head

        def within_deadline(self):
            remaining = self.deadline - time.monotonic()
            if remaining <= 0:
                return False
            # Every later read and write (sendall included) ends by the deadline.
            self.connection.settimeout(remaining)
            return True

        def is_addressed_here(self):
            hosts = self.headers.get_all("Host") or []
            port = self.server.server_address[1]
            names = ["127.0.0.1:%d" % port, "localhost:%d" % port]
            if port == 80:
                names += ["127.0.0.1", "localhost"]
            return len(hosts) == 1 and hosts[0].strip().lower() in names

        def do_GET(self):
            self.answer(send_body=True)

        def do_HEAD(self):
            self.answer(send_body=False)

        def answer(self, send_body):
            if not self.is_addressed_here():
                self.reply(421, "text/plain; charset=utf-8", b"only for 127.0.0.1 and localhost\n", send_body)
                return
            path = urlsplit(self.path).path
            if path == VERSION_PATH:
                self.reply(200, "application/json", version_document(latest), send_body)
            elif path in routes:
                name, mime = routes[path]
                with open(os.path.join(root, name), "rb") as f:
                    self.reply(200, mime, f.read(), send_body)
            elif path in ("", "/"):
                self.send_response(302)
                self.send_header("Location", "/studio/plugin/app/")
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                self.reply(404, "text/plain; charset=utf-8", b"not found\n", send_body)

        def reply(self, status, mime, body, send_body):
            self.send_response(status)
            self.send_header("Content-Type", mime)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if send_body:
                self.wfile.write(body)

        def log_message(self, fmt, *args):
            if log:
                log.write("%s\n" % (fmt % args))
                log.flush()

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--latest", default="", help="announce this version in /plugin/version.json (default: the product's own)")
    parser.add_argument("--log", default="", help="append one line per request to this file")
    parser.add_argument("--root", default=DEFAULT_ROOT, help="the studio root: its files and their manifest (default: %(default)s)")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds each connection may take in all")
    args = parser.parse_args()
    try:
        routes = studio_routes(args.root)
    except OSError:
        parser.error("no studio in %s (its studio-files.json is missing): build it first (./brelvon build) or give --root" % args.root)
    missing = [name for name, _ in routes.values() if not os.path.isfile(os.path.join(args.root, name))]
    if missing:
        parser.error("no studio in %s (%s missing): build it first (./brelvon build) or give --root" % (args.root, missing[0]))

    log = open(args.log, "a", encoding="utf-8") if args.log else None
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args.latest, log, args.root, routes, args.timeout))
    print("listening on http://127.0.0.1:%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
