"""A scripted HTTP server on 127.0.0.1 for the service-layer tests.

Usage: quenlo_test_server.py SCRIPT LOG

Binds a port chosen by the system, prints it on one line and serves until terminated. SCRIPT is a JSON
file, read again whenever it changes: {"routes": {"/path": [answer, ...]}}; the answers of a path are
given in turn and the last one repeats. An answer is an object with "status" (default 200), "headers"
(object), "body" (text), "delay_ms" (a stall before the answer), "truncate" (announce a longer body
than is sent, then close), "drip_bytes_per_second" (send the body that slowly, in small pieces) and
"repeat_body" (send the body that many times over, for large answers without a large script). A path without a route gets 404 with an HTML page. Every request is appended
to LOG as one JSON line: method, path, query, headers (names in lower case) and body.
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

SCRIPT, LOG = sys.argv[1], sys.argv[2]
lock = threading.Lock()
state = {"mtime": None, "routes": {}, "served": {}}


def next_answer(path):
    with lock:
        try:
            info = os.stat(SCRIPT)
            mtime = (info.st_ino, info.st_mtime_ns)
        except FileNotFoundError:
            mtime = None
        if mtime != state["mtime"]:
            state["mtime"] = mtime
            state["routes"] = json.load(open(SCRIPT)).get("routes", {}) if mtime else {}
            state["served"] = {}
        answers = state["routes"].get(path)
        if not answers:
            return None
        index = state["served"].get(path, 0)
        state["served"][path] = index + 1
        return answers[min(index, len(answers) - 1)]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        parts = urlsplit(self.path)
        record = {
            "method": self.command,
            "path": parts.path,
            "query": parts.query,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body,
        }
        with lock:
            with open(LOG, "a") as log:
                log.write(json.dumps(record) + "\n")

        answer = next_answer(parts.path)
        if answer is None:
            answer = {"status": 404, "headers": {"Content-Type": "text/html"},
                      "body": "<html><body>Not Found</body></html>"}
        time.sleep(answer.get("delay_ms", 0) / 1000.0)
        payload = answer.get("body", "").encode("utf-8") * int(answer.get("repeat_body", 1))
        self.send_response(answer.get("status", 200))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        announced = len(payload) + (1000 if answer.get("truncate") else 0)
        self.send_header("Content-Length", str(announced))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            rate = answer.get("drip_bytes_per_second")
            if rate:
                piece = max(1, int(rate) // 10)
                for start in range(0, len(payload), piece):
                    self.wfile.write(payload[start:start + piece])
                    self.wfile.flush()
                    time.sleep(piece / float(rate))
            else:
                self.wfile.write(payload)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
