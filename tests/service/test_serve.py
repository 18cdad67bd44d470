#!/usr/bin/env python3
"""The local studio service answers only requests addressed to itself (a web
page on another name that resolves to 127.0.0.1 must read nothing: DNS
rebinding), and a slow or oversized client holds a connection no longer than
its time limit. Its version document names the product's own version (from
VERSION) when no other is given."""
import json
import os
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "service")
SERVE = os.path.join(SERVICE, "serve.py")
TIMEOUT = 1.0


class LocalService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A studio root of a small page and script with their manifest: these
        # tests are about the service's limits, not the studio the build makes.
        cls.root = tempfile.TemporaryDirectory()
        files = [("/studio/plugin/app/", "studio/plugin/app/index.html", "text/html", "<html><body>studio</body></html>\n"),
                 ("/studio/bv-theme.js", "studio/bv-theme.js", "text/javascript", "// studio\n")]
        for _, name, _, text in files:
            os.makedirs(os.path.dirname(os.path.join(cls.root.name, name)), exist_ok=True)
            with open(os.path.join(cls.root.name, name), "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(cls.root.name, "studio-files.json"), "w", encoding="utf-8") as f:
            json.dump({"files": [{"path": p, "file": n, "type": t} for p, n, t, _ in files]}, f)
        cls.service = subprocess.Popen([sys.executable, SERVE, "--port", "0", "--timeout", str(TIMEOUT),
                                        "--root", cls.root.name],
                                       stdout=subprocess.PIPE, text=True)
        line = cls.service.stdout.readline()
        cls.port = int(line.rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.service.terminate()
        cls.service.wait()
        cls.root.cleanup()

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.port))
        connection.settimeout(10)
        return connection

    @staticmethod
    def read_all(connection):
        data = b""
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                return data
            data += chunk

    def status_of(self, head):
        with self.connect() as connection:
            connection.sendall(head)
            answer = self.read_all(connection)
        return int(answer.split(b" ", 2)[1]) if answer else None

    def get(self, *host_lines):
        head = b"GET /plugin/version.json HTTP/1.1\r\n" + b"".join(b"Host: " + h + b"\r\n" for h in host_lines) + b"\r\n"
        return self.status_of(head)

    def test_only_its_own_names_and_port_are_answered(self):
        port = str(self.port).encode()
        cases = [
            ((b"127.0.0.1:" + port,), 200),
            ((b"localhost:" + port,), 200),
            ((b"LocalHost:" + port,), 200),
            ((b"evil.example:" + port,), 421),
            ((b"127.0.0.1.evil.example:" + port,), 421),
            ((b"127.0.0.1:" + port + b".evil.example",), 421),
            ((b"127.0.0.1",), 421),
            ((b"localhost",), 421),
            ((b"127.0.0.1:1",), 421),
            ((b"127.0.0.1:" + port, b"evil.example:" + port), 421),
            ((), 421),
        ]
        for hosts, status in cases:
            with self.subTest(hosts=hosts):
                self.assertEqual(self.get(*hosts), status)

    def test_a_refused_name_reads_nothing_of_the_service(self):
        def page_for(host):
            with self.connect() as connection:
                connection.sendall(b"GET /studio/plugin/app/ HTTP/1.1\r\nHost: %s:%d\r\n\r\n" % (host, self.port))
                return self.read_all(connection).lower()
        self.assertIn(b"<html", page_for(b"127.0.0.1"))
        self.assertNotIn(b"<html", page_for(b"evil.example"))

    def test_the_version_document_names_the_version_in_VERSION(self):
        with self.connect() as connection:
            connection.sendall(b"GET /plugin/version.json HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % self.port)
            body = self.read_all(connection).split(b"\r\n\r\n", 1)[1]
        with open(os.path.join(SERVICE, "..", "VERSION"), encoding="utf-8") as f:
            version = f.readline().strip()
        with open(os.path.join(SERVICE, "plugin", "version.json"), encoding="utf-8") as f:
            rest = json.load(f)
        self.assertEqual(json.loads(body), {"latest": version, **rest})

    def test_a_request_larger_than_16_kb_is_refused(self):
        port = str(self.port).encode()
        padding = b"X-Padding: " + b"x" * 17000 + b"\r\n"
        self.assertEqual(self.status_of(b"GET /plugin/version.json HTTP/1.1\r\nHost: 127.0.0.1:" + port + b"\r\n"
                                        + padding + b"\r\n"), 431)
        self.assertEqual(self.status_of(b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n"), 431)
        self.assertEqual(self.get(b"127.0.0.1:" + port), 200)

    def test_a_silent_client_is_let_go_at_the_time_limit(self):
        with self.connect() as connection:
            started = time.monotonic()
            self.assertEqual(self.read_all(connection), b"")
            self.assertLess(time.monotonic() - started, TIMEOUT + 3)

    def test_a_client_that_trickles_its_request_is_let_go_at_the_time_limit(self):
        # A byte every 0.2 s keeps each read short of the limit; the
        # connection's own limit still ends it.
        with self.connect() as connection:
            started = time.monotonic()
            closed = False
            while not closed and time.monotonic() - started < TIMEOUT + 3:
                try:
                    connection.sendall(b"x")
                    readable, _, _ = select.select([connection], [], [], 0.2)
                    closed = bool(readable) and connection.recv(1) == b""
                except OSError:
                    closed = True
            self.assertTrue(closed)
            self.assertLess(time.monotonic() - started, TIMEOUT + 1)


if __name__ == "__main__":
    unittest.main()
