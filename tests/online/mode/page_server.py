#!/usr/bin/python3
"""Serves the service pages of the online frame's tests on the loopback interface.

  page_server.py FOLDER [CERT KEY]

Over TLS with the certificate and key when they are given, else plain HTTP. Every file of FOLDER is served as HTML whatever its extension (the pages are named like the
service's), the query is ignored; prints the port on the first line once it listens and runs until
its standard input closes. GET /_log answers the request paths seen so far, one per line.
"""

import http.server
import os
import ssl
import sys
import threading
import urllib.parse

FOLDER = sys.argv[1]
SEEN = []


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/_log":
            self.reply(200, "\n".join(SEEN).encode("utf-8"), "text/plain")
            return
        SEEN.append(self.path)
        name = os.path.basename(path) or "index.html"
        file = os.path.join(FOLDER, name)
        if not os.path.isfile(file):
            self.reply(404, b"<html><body>missing</body></html>", "text/html")
            return
        with open(file, "rb") as f:
            self.reply(200, f.read(), "text/html; charset=utf-8")

    def reply(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    # A client that refuses the certificate ends its own handshake; the server goes on.
    server.socket = context.wrap_socket(server.socket, server_side=True)
# A short poll: shutting down waits for the serving loop to look again.
threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
