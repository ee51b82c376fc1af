#!/usr/bin/env python3
"""The download tests' web server, on an ephemeral port of 127.0.0.1 only.

usage: http_test_server.py LOG_FILE FILES_FOLDER [CERTIFICATE KEY]
Prints its port on the first line of standard output and the port of the
same paths over TLS (with the given self-made certificate; 0 without one)
on the second, then serves until its
standard input closes (the test process ended) or two minutes have passed.
Every request is appended to LOG_FILE as "REQUEST <method> <path>", one
"H <name>: <value>" line per header, "B <body as hex>" and "END".

Paths: /file (a text with its length), /nolength (no length, closed at the
end), /slow (chunked, a chunk every 0.25 s), /files/<name> (a file of
FILES_FOLDER), /slowfiles/<name> (the same file in 64 KiB pieces 0.1 s
apart), /basic and /digest (401 until the user "u" with the password
"p" is presented), /redirect-localhost/<path> (302 to the same path on the
host name "localhost"), /redirect-file (302 to a file URL), /echo (the request's headers and body), /drop (a
length of 1000, then 100 bytes and a closed connection), /status/<code>[/<reason>] (that status with
the reason phrase given, else the usual one, and the page "status page <code>"), /short-huge (a
length of 99999999999999999999, then 3 bytes and a closed connection).
"""
import urllib.parse
import hashlib
import http.server
import os
import socketserver
import sys
import threading
import time

LOG_FILE = sys.argv[1]
FILES = sys.argv[2]
LOG_LOCK = threading.Lock()
FILE_TEXT = b"first line of the file\nsecond line\n" + b"x" * 1000 + b"\n"
REALM = "nivex-tests"
NONCE = "5c0ffee5c0ffee5c0ffee5c0ffee"
MAX_BODY = 1 << 20


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        with LOG_LOCK, open(LOG_FILE, "a") as log:
            log.write("REQUEST %s %s\n" % (self.command, self.path))
            for name, value in self.headers.items():
                log.write("H %s: %s\n" % (name, value))
            log.write("B %s\nEND\n" % body.hex())

    def send(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        length = min(int(self.headers.get("Content-Length", "0") or "0"), MAX_BODY)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        path = self.path.split("?")[0]
        if path == "/file":
            self.send(200, FILE_TEXT)
        elif path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(FILE_TEXT)
            self.close_connection = True
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(8):
                chunk = b"chunk %d\n" % i
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.flush()
                time.sleep(0.25)
            self.wfile.write(b"0\r\n\r\n")
        elif path.startswith("/slowfiles/"):
            name = os.path.basename(path[len("/slowfiles/"):])
            try:
                with open(os.path.join(FILES, name), "rb") as served:
                    data = served.read()
            except OSError:
                self.send(404, b"no such file")
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for start in range(0, len(data), 65536):
                self.wfile.write(data[start:start + 65536])
                self.wfile.flush()
                time.sleep(0.1)
        elif path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            try:
                with open(os.path.join(FILES, name), "rb") as served:
                    self.send(200, served.read())
            except OSError:
                self.send(404, b"no such file")
        elif path == "/basic":
            import base64
            expected = "Basic " + base64.b64encode(b"u:p").decode()
            if self.headers.get("Authorization") == expected:
                self.send(200, b"authorized")
            else:
                self.send(401, b"who are you", [("WWW-Authenticate", 'Basic realm="%s"' % REALM)])
        elif path == "/digest":
            if self.digest_ok():
                self.send(200, b"authorized")
            else:
                challenge = 'Digest realm="%s", qop="auth", nonce="%s", algorithm=MD5' % (REALM, NONCE)
                self.send(401, b"who are you", [("WWW-Authenticate", challenge)])
        elif path.startswith("/redirect-localhost/"):
            target = "http://localhost:%d/%s" % (self.server.server_address[1], self.path[len("/redirect-localhost/"):])
            self.send(302, b"", [("Location", target)])
        elif path == "/redirect-file":
            self.send(302, b"", [("Location", "file:///etc/hostname")])
        elif path == "/echo":
            text = "".join("%s: %s\n" % item for item in self.headers.items()).encode() + b"\n" + body
            self.send(200, text)
        elif path.startswith("/status/"):
            parts = path[len("/status/"):].split("/", 1)
            reason = urllib.parse.unquote(parts[1]) if len(parts) > 1 else None
            body = b"status page " + parts[0].encode()
            self.send_response(int(parts[0]), reason)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path == "/short-huge":
            self.send_response(200)
            self.send_header("Content-Length", "99999999999999999999")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/drop":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"d" * 100)
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send(404, b"no such path")

    def digest_ok(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Digest "):
            return False
        fields = {}
        for part in header[len("Digest "):].split(","):
            if "=" in part:
                key, value = part.strip().split("=", 1)
                fields[key] = value.strip('"')
        if fields.get("username") != "u" or fields.get("nonce") != NONCE:
            return False
        ha1 = md5("u:%s:p" % REALM)
        ha2 = md5("%s:%s" % (self.command, fields.get("uri", "")))
        expected = md5("%s:%s:%s:%s:%s:%s" % (ha1, NONCE, fields.get("nc", ""), fields.get("cnonce", ""),
                                             fields.get("qop", ""), ha2))
        return fields.get("response") == expected


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    servers = [server]
    tls_port = 0
    if len(sys.argv) > 4:
        import ssl
        tls = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        servers.append(tls)
        tls_port = tls.server_address[1]
    print("%d\n%d" % (server.server_address[1], tls_port), flush=True)
    for each in servers:
        threading.Thread(target=each.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    # Ends with the test process (its pipe closes) or after two minutes.
    waiter = threading.Thread(target=sys.stdin.read, daemon=True)
    waiter.start()
    waiter.join(120)
    for each in servers:
        each.shutdown()


if __name__ == "__main__":
    main()
