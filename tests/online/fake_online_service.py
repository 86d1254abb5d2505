#!/usr/bin/python3
"""A stand-in for the online storage service on the loopback interface, for the online client's tests
and for trying the program by hand.

  fake_online_service.py --port-file FILE [--cert PEM --key PEM] [--secret TEXT] [--http-port N]

Serves olm.php, osm.php and otm.php over plain HTTP and, on the same port, olm_s.php (the sign-in)
over TLS when a certificate is given; writes {"http": port, "https": port} to FILE once it listens and runs until its
standard input closes. Every body is decoded as the client encodes it: text requests are
base64(Blowfish-CBC(base64(raw deflate(UTF-8)))), transfer payloads Blowfish-CBC of
"doff=N&dl=M\\r\\n" + text + data; the replies are encoded the same way.

Unencoded control requests on the plain port script the service:
  POST /_script  a JSON list of rules, replacing the old ones; the first rule whose "kind" (a protocol
                 name, or absent for any) matches a request and whose "times" is not used up applies:
                   "status": "HTTP/1.1 302 Found" status line, "headers": extra header lines,
                   "chunked": chunk size, "length_and_chunked": true, "truncate": body bytes sent before
                   the connection is closed, "silent": true (never answers), "hold": true (waits for
                   /_release), "raw": base64 of the whole response, "plain_body": body sent unencoded,
                   "results": the protocol-results XML of the reply, "blockresult": for UploadBlock and
                   DownloadBlock (with "block": only that block index), "restart": CreateUpload's flag,
                   "long_header": a header line of that many bytes
  POST /_content a JSON {"path": service asset path, "base64": bytes} served by downloads
  POST /_release opens the gate of held requests; POST /_rehold closes it again for later ones
  GET  /_log     the JSON list of decoded requests; GET /_stats the counters; GET /_upload?path=P the bytes
Other GET requests are the service's web pages: /clientcheckauth.php is a sign-in page that hands the
typed name and password to the program (window.external.LoginUserExt); the rest say where they are.
"""

import argparse
import base64
import html
import ctypes
import ctypes.util
import json
import os
import re
import socket
import socketserver
import ssl
import sys
import threading
import urllib.parse
import zlib

IV = b"90817263"
BF_KEY_SIZE = (18 + 4 * 256) * 4


class Cipher:
    def __init__(self, secret):
        self.lib = ctypes.CDLL(ctypes.util.find_library("crypto") or "libcrypto.so.3")
        self.key = ctypes.create_string_buffer(BF_KEY_SIZE)
        raw = secret.encode("ascii")[:16]
        self.lib.BF_set_key(self.key, len(raw), raw)

    def run(self, data, encrypt):
        if not encrypt and len(data) % 8:
            raise ValueError("ciphertext length")
        data = data + b"\0" * (-len(data) % 8)
        out = ctypes.create_string_buffer(len(data))
        iv = ctypes.create_string_buffer(IV, 8)
        self.lib.BF_cbc_encrypt(data, out, ctypes.c_long(len(data)), self.key, iv, 1 if encrypt else 0)
        return out.raw

    def decode_text(self, body):
        plain = self.run(base64.b64decode(body, validate=True), False).split(b"\0", 1)[0]
        inflater = zlib.decompressobj(-15)
        return (inflater.decompress(base64.b64decode(plain, validate=True)) + inflater.flush()).decode("utf-8")

    def encode_text(self, text):
        deflater = zlib.compressobj(6, zlib.DEFLATED, -15)
        compressed = base64.b64encode(deflater.compress(text.encode("utf-8")) + deflater.flush())
        return base64.b64encode(self.run(compressed, True))

    def decode_payload(self, body):
        plain = self.run(body, False)
        header, _, rest = plain.partition(b"\n")
        lengths = dict(field.split("=", 1) for field in header.decode().strip().split("&") if "=" in field)
        if "doff" not in lengths:  # a text without data: the header line is only CR LF
            return rest.rstrip(b"\0").decode("utf-8"), b""
        doff, dl = int(lengths["doff"]), int(lengths.get("dl", 0))
        if doff + dl > len(rest):
            raise ValueError("payload lengths")
        return rest[:doff].decode("utf-8"), rest[doff:doff + dl]

    def encode_payload(self, text, data=b""):
        raw = text.encode("utf-8")
        header = b"doff=%d&dl=%d\r\n" % (len(raw), len(data))
        return self.run(header + raw + data, True)


def osap_reply(kind, results):
    return ("<?xml version='1.0'?>\r\n<osap version='1.1'>\r\n<protocol-id>%s</protocol-id>\r\n"
            "<protocol-results>\r\n%s</protocol-results>\r\n</osap>\r\n" % (kind, results))


def element(text, name):
    match = re.search(r"<%s>(.*?)</%s>" % (re.escape(name), re.escape(name)), text, re.S)
    return match.group(1) if match else None


def elements(text, name):
    return re.findall(r"<%s>(.*?)</%s>" % (re.escape(name), re.escape(name)), text, re.S)


def b64(data):
    return base64.b64encode(data if isinstance(data, bytes) else data.encode("utf-8")).decode()


class Service:
    def __init__(self, secret):
        self.secret = secret
        self.cipher = Cipher(secret)
        self.lock = threading.Condition()
        self.rules = []
        self.log = []
        self.released = False
        self.active = 0
        self.most_active = 0
        self.uploads = {}
        self.contents = {}
        self.upload_ids = {}

    def rule_for(self, kind):
        with self.lock:
            for rule in self.rules:
                if rule.get("kind") not in (None, kind):
                    continue
                if "block" in rule and rule.get("_block") != rule["block"]:
                    continue
                if rule.get("times", 1) <= 0:
                    continue
                if "times" in rule:
                    rule["times"] -= 1
                return dict(rule)
        return {}

    def reply_for(self, kind, text, data, rule):
        """The protocol-results of the reply and its data part."""
        if "results" in rule:
            return rule["results"], b""
        if kind == "SignIn":
            user = element(text, "username") or ""
            if user == "refused201":
                return "<action-result>0</action-result><error-code>201</error-code>", b""
            if user == "refused202":
                return "<action-result>0</action-result><error-code>202</error-code>", b""
            if user == "refused5":
                return "<action-result>0</action-result><error-code>5</error-code>", b""
            return ("<action-result>1</action-result><uid>u1</uid><session-id>42</session-id>"
                    "<session-secret>%s</session-secret><profile>%s</profile>" %
                    (self.secret, b64("<profile user='%s'/>" % user))), b""
        if kind in ("SignOut", "Ping", "RemoveDownload"):
            return "<action-result>1</action-result>", b""
        if kind == "GetProfile":
            return "<action-result>1</action-result><profile>%s</profile>" % b64("<profile/>"), b""
        if kind in ("GetAssetsAndSubFolders", "GetSubFoldersOnly", "GetAssetsOnly"):
            folders = ("<folder-list><folder><folder-id>3</folder-id><name>Trips</name>"
                       "<time-creation>20120101000000</time-creation><time-modified>20120102000000</time-modified>"
                       "<folder-access>0</folder-access></folder></folder-list>")
            assets = ("<asset-list><asset><name>a.jpg</name><filesize-bytes>1000</filesize-bytes>"
                      "<width>64</width><height>48</height><developed>0</developed><edited>0</edited></asset>"
                      "</asset-list>")
            return {"GetAssetsAndSubFolders": folders + assets, "GetSubFoldersOnly": folders,
                    "GetAssetsOnly": assets}[kind], b""
        if kind == "GetMultiAssetsMiniOriginals":
            items = "".join("<asset><assetpath>%s</assetpath><asset-mini-original>%s</asset-mini-original></asset>"
                            % (path, b64(b"mini")) for path in elements(text, "assetpath"))
            return "<asset-list>%s</asset-list>" % items, b""
        if kind in ("CopyMultiOnlineAssets", "MoveMultiOnlineAssets", "DeleteMultiOnlineAssets"):
            items = "".join("<asset><assetpath>%s</assetpath><action-result>1</action-result></asset>" % path
                            for path in elements(text, "assetpath"))
            return "<asset-list>%s</asset-list>" % items, b""
        if kind in ("MoveMultiOnlineFolders", "DeleteMultiOnlineFolders"):
            paths = elements(text, "src-folderpath") or elements(text, "folderpath")
            items = "".join("<folder><folderpath>%s</folderpath><action-result>1</action-result></folder>" % path
                            for path in paths)
            return "<folder-list>%s</folder-list>" % items, b""
        if kind == "RenameOnlineAsset":
            return "<asset><action-result>1</action-result></asset>", b""
        if kind == "CreateOnlineFolder":
            return "<folder><action-result>1</action-result><folder-id>77</folder-id></folder>", b""
        if kind.endswith("Folder") or kind == "SetFolderPublic":
            return "<folder><action-result>1</action-result></folder>", b""
        if kind == "CreateUpload":
            path = element(text, "assetpath")
            with self.lock:
                upload_id = self.upload_ids.setdefault(path, len(self.upload_ids) + 1)
                self.uploads.setdefault(path, {})
            return ("<clientupload-id>%d</clientupload-id><clientuploadrestart>%d</clientuploadrestart>" %
                    (upload_id, rule.get("restart", 0))), b""
        if kind == "UploadBlock":
            path = element(text, "assetpath")
            index = int(element(text, "blockindex"))
            result = rule.get("blockresult")
            if result is None:
                with self.lock:
                    self.uploads.setdefault(path, {})[index] = data
                result = 2 if element(text, "lastblock") == "1" else 1
            extra = ""
            if result == 2:
                extra = "<profile>%s</profile><parentfolder-id>9</parentfolder-id>" % b64("<profile/>")
            return "<blockresult>%d</blockresult>%s" % (result, extra), b""
        if kind == "CreateDownload":
            path = element(text, "assetpath")
            with self.lock:
                content = self.contents.get(path)
            if content is None:
                return ("<temp-download-package-apath></temp-download-package-apath>"
                        "<temp-download-package-filesize>0</temp-download-package-filesize>"), b""
            return ("<temp-download-package-apath>/packages/pkg-%d.zip</temp-download-package-apath>"
                    "<temp-download-package-filesize>%d</temp-download-package-filesize>" %
                    (abs(hash(path)) % 100000, len(content))), b""
        if kind == "DownloadBlock":
            path = element(text, "assetpath")
            index = int(element(text, "blockindex"))
            with self.lock:
                content = self.contents.get(path, b"")
            block = content[index * 65536:(index + 1) * 65536]
            result = rule.get("blockresult", 1)
            if result != 1:
                return "<blockresult>%d</blockresult>" % result, b""
            if rule.get("as_text"):
                return "<blockresult>1</blockresult><blockpayload>%s</blockpayload>" % b64(block), b""
            return "<blockresult>1</blockresult><blockpayload>data</blockpayload>", block
        return "", b""


SIGN_IN_PAGE = """<!DOCTYPE html>
<html><head><title>Test online service</title></head>
<body style="font-family: sans-serif; background: #2b2b2b; color: #eee; padding: 40px">
<h2>Test online service: sign in</h2>
<p>Any name and password are accepted.</p>
<p><input id="name" placeholder="Name" value=""> <input id="password" type="password" placeholder="Password" value=""></p>
<p><label><input id="keep" type="checkbox"> Keep me signed in</label></p>
<p><button id="signin" onclick="signIn()">Sign in</button></p>
<script>
function signIn() {
    // The program's answer comes back later: leave the page only once it has the call.
    Promise.resolve(window.external.LoginUserExt(document.getElementById('name').value,
                                                 document.getElementById('password').value,
                                                 document.getElementById('keep').checked))
        .then(function () { location.href = '/home.php'; });
}
</script>
</body></html>
"""

OTHER_PAGE = """<!DOCTYPE html>
<html><head><title>Test online service</title></head>
<body style="font-family: sans-serif; background: #2b2b2b; color: #eee; padding: 40px">
<h2>Test online service</h2><p>PAGE</p><p><a style="color: #9cf" href="/clientcheckauth.php">Sign in</a></p>
</body></html>
"""


class Handler(socketserver.StreamRequestHandler):
    def read_request(self):
        lines = []
        while True:
            line = self.rfile.readline(65537)
            if not line:
                return None
            lines.append(line)
            if line in (b"\r\n", b"\n"):
                break
        head = b"".join(lines)
        length = 0
        for line in lines[1:]:
            name, _, value = line.decode("latin-1").partition(":")
            if name.lower() == "content-length":
                length = int(value.strip())
        body = self.rfile.read(length) if length else b""
        return head, body

    def handle(self):
        service = self.server.service
        while True:
            request = self.read_request()
            if request is None:
                return
            head, body = request
            target = head.split(b" ")[1].decode()
            path, _, query = target.partition("?")
            if head.startswith(b"GET ") and not path.startswith("/_"):
                self.page(path, query)
                continue
            if path.startswith("/_"):
                self.control(service, path, query, body)
                return
            if not self.exchange(service, head, path, query, body):
                return

    def page(self, path, query):
        """The service's web side, just enough to try the program by hand: the sign-in page hands the
        typed name and password to the program through window.external; every other page says where
        it is."""
        if path == "/clientcheckauth.php":
            body = SIGN_IN_PAGE
        else:
            body = OTHER_PAGE.replace("PAGE", html.escape(path + ("?" + query if query else "")))
        data = body.encode("utf-8")
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\n\r\n"
                         % len(data) + data)

    def control(self, service, path, query, body):
        answer = b"{}"
        with service.lock:
            if path == "/_script":
                service.rules = json.loads(body or b"[]")
            elif path == "/_content":
                item = json.loads(body)
                service.contents[item["path"]] = base64.b64decode(item["base64"])
            elif path == "/_release":
                service.released = True
                service.lock.notify_all()
            elif path == "/_rehold":
                service.released = False
            elif path == "/_log":
                answer = json.dumps(service.log).encode()
            elif path == "/_stats":
                answer = json.dumps({"most_active": service.most_active, "active": service.active,
                                     "requests": len(service.log)}).encode()
            elif path == "/_upload":
                wanted = urllib.parse.parse_qs(query).get("path", [""])[0]
                blocks = service.uploads.get(wanted, {})
                answer = json.dumps({"blocks": sorted(blocks),
                                     "base64": b64(b"".join(blocks[i] for i in sorted(blocks)))}).encode()
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(answer) + answer)

    def exchange(self, service, head, path, query, body):
        binary = path.endswith("otm.php")
        secure = path.endswith("olm_s.php")
        entry = {"path": path, "query": query, "head": head.decode("latin-1"), "body_length": len(body)}
        try:
            if secure:
                text, data = body.decode("utf-8"), b""
            elif binary:
                text, data = service.cipher.decode_payload(body)
            else:
                text, data = service.cipher.decode_text(body), b""
        except Exception as error:  # the client sent what the service could not read
            entry["error"] = str(error)
            with service.lock:
                service.log.append(entry)
            self.wfile.write(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
            return True
        kind = element(text, "protocol-id") or ""
        index = element(text, "blockindex")
        entry.update({"kind": kind, "text": text, "data_length": len(data)})
        with service.lock:
            service.log.append(entry)
            service.active += 1
            service.most_active = max(service.most_active, service.active)
        try:
            rule = self.matching_rule(service, kind, index)
            if rule.get("silent"):
                self.rfile.read()  # until the client gives up
                return False
            if rule.get("hold"):
                with service.lock:
                    service.lock.wait_for(lambda: service.released)
            if "raw" in rule:
                self.wfile.write(base64.b64decode(rule["raw"]))
                return False
            results, reply_data = service.reply_for(kind, text, data, rule)
            reply = osap_reply(kind, results)
            if "plain_body" in rule:
                encoded = rule["plain_body"].encode()
            elif secure:
                encoded = reply.encode("utf-8")
            elif binary:
                encoded = service.cipher.encode_payload(reply, reply_data)
            else:
                encoded = service.cipher.encode_text(reply)
            self.respond(rule, encoded)
            return "truncate" not in rule
        finally:
            with service.lock:
                service.active -= 1

    def matching_rule(self, service, kind, index):
        with service.lock:
            for rule in service.rules:
                rule["_block"] = int(index) if index is not None else None
        return service.rule_for(kind)

    def respond(self, rule, body):
        lines = [rule.get("status", "HTTP/1.1 200 OK")] + rule.get("headers", [])
        if "long_header" in rule:
            lines.append("X-Long: " + "x" * rule["long_header"])
        if rule.get("chunked") or rule.get("length_and_chunked"):
            if rule.get("length_and_chunked"):
                lines.append("Content-Length: 3")
            lines.append("Transfer-Encoding: chunked")
            size = rule.get("chunked") or 1000
            chunks = b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + size]), body[i:i + size])
                              for i in range(0, len(body), size))
            payload = chunks + b"0\r\n\r\n"
        else:
            lines.append("Content-Length: %d" % len(body))
            payload = body
        out = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + payload
        if "truncate" in rule:
            header_length = len(out) - len(payload)
            out = out[:header_length + rule["truncate"]]
        self.wfile.write(out)
        self.wfile.flush()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class SecureServer(Server):
    """Serves TLS (the sign-in) and plain HTTP on one port: a TLS client's first byte is a handshake record."""

    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def finish_request(self, sock, address):
        # On the request's own thread, so a slow client never holds up the others.
        if self.context is not None:
            try:
                sock.settimeout(30)
                first = sock.recv(1, socket.MSG_PEEK)
                if first == b"\x16":
                    sock = self.context.wrap_socket(sock, server_side=True)
                sock.settimeout(None)
            except (ssl.SSLError, OSError):
                sock.close()
                return
        self.RequestHandlerClass(sock, address, self)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--secret", default="0123456789abcdefSESSION")
    parser.add_argument("--http-port", type=int, default=0)
    args = parser.parse_args()
    service = Service(args.secret)
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    server = SecureServer(("127.0.0.1", args.http_port), Handler, context)
    server.service = service
    servers = [server]
    ports = {"http": server.server_address[1], "https": server.server_address[1] if context else 0}
    for server in servers:
        # A short poll: shutting down waits for the serving loop to look again.
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True).start()
    temporary = args.port_file + ".part"
    with open(temporary, "w") as f:
        json.dump(ports, f)
    os.rename(temporary, args.port_file)
    sys.stdin.read()
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
