#!/usr/bin/env python3
"""The fake bridge's end of the Instagram byte tunnel, and a loopback stand-in
for Instagram's web login that the tunnel can reach.

The tunnel (the app's side: src/data/bridges/instagram_tunnel.h):

    GET /api/instagram/tunnel/v1?user_id=<id>&host=<host>&port=<port> HTTP/1.1
    Authorization: Bearer <token>
    Connection: Upgrade
    Upgrade: vantor-tunnel

is answered "101 Switching Protocols" once the destination that host:port
stands for is reached; the connection then carries its bytes both ways until
either side closes. 400: no host or port; 403: a host:port with no
destination; 426: no upgrade asked; 502: the destination did not answer.

    handle_tunnel(handler, targets)

is the one entry of the fake's HTTP server (a ThreadingHTTPServer, since a
tunnel holds its thread while it lasts): call it from do_GET for the path
/api/instagram/tunnel/v1 after checking the bearer token and that user_id is
the first query key. targets maps "host:port" (lower case) to the loopback
(address, port) it stands for. It returns when the tunnel ends.

    FakeInstagramSite(folder).start() -> (port, fingerprint)
    FakeInstagramSite.targets() -> the map for handle_tunnel

serves Instagram's web login over TLS on 127.0.0.1 with a certificate for
Instagram's web names from a test authority made in folder (mode 0700);
fingerprint is the hex SHA-256 of that certificate, which the app's login
program trusts only when the environment variable TOLM_INSTAGRAM_TEST_CERT
holds it (the demo sets it for the app it starts). Any user name and
password sign in: the answer sets the cookies sessionid, csrftoken and
ds_user_id and leads to /accounts/onetap/.

Run alone (for tests): tunnel.py --token T --map www.instagram.com:443=127.0.0.1:N
[--site-folder F [--auto-sign-in]] [--port-file P] serves the tunnel (and, with --site-folder,
the site, mapped for every Instagram web name) on 127.0.0.1 until killed; the
port file gets "<tunnel port> [<site port> <fingerprint>]".
"""
import argparse
import hashlib
import html
import http.server
import json
import os
import secrets
import select
import socket
import ssl
import subprocess
import sys
import threading
import urllib.parse

PATH = "/api/instagram/tunnel/v1"
UPGRADE = "vantor-tunnel"
INSTAGRAM_NAMES = ("www.instagram.com", "instagram.com")


def _refuse(handler, status, errcode, error):
    body = json.dumps({"errcode": errcode, "error": error}).encode()
    handler.send_response(status)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(body)))
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(body)
    handler.close_connection = True


def _relay(a, b):
    """Both ways between two sockets until either closes."""
    sockets = [a, b]
    try:
        while True:
            readable, _, broken = select.select(sockets, [], sockets, 300)
            if broken or not readable:
                return
            for s in readable:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        return


def handle_tunnel(handler, targets):
    handler.close_connection = True
    url = urllib.parse.urlsplit(handler.path)
    query = dict(urllib.parse.parse_qsl(url.query))
    if handler.headers.get("Upgrade", "").strip().lower() != UPGRADE:
        return _refuse(handler, 426, "M_UNRECOGNIZED", "upgrade to " + UPGRADE)
    host = query.get("host", "").lower()
    port = query.get("port", "")
    if not host or not port.isdigit():
        return _refuse(handler, 400, "M_MISSING_PARAM", "host and port")
    destination = targets.get(f"{host}:{int(port)}")
    if destination is None:
        return _refuse(handler, 403, "M_FORBIDDEN", "not a tunnel host")
    try:
        upstream = socket.create_connection(destination, timeout=10)
    except OSError:
        return _refuse(handler, 502, "M_UNKNOWN", "destination unreachable")
    upstream.settimeout(None)
    handler.send_response_only(101, "Switching Protocols")
    handler.send_header("Upgrade", UPGRADE)
    handler.send_header("Connection", "Upgrade")
    handler.end_headers()
    handler.wfile.flush()
    # What the client sent after its head may wait in the reader's buffer;
    # taken without waiting for more.
    handler.connection.setblocking(False)
    try:
        pending = handler.rfile.read1(65536) or b""
    except (BlockingIOError, ssl.SSLWantReadError):
        pending = b""
    finally:
        handler.connection.setblocking(True)
    if pending:
        upstream.sendall(pending)
    try:
        _relay(handler.connection, upstream)
    finally:
        upstream.close()


# The stand-in for Instagram's web pages.

def _openssl(*args, stdin=None):
    return subprocess.run(["openssl", *args], input=stdin, check=True, capture_output=True).stdout


def make_test_certificate(folder):
    """A test authority and a certificate it signed for Instagram's web names;
    returns (certificate file, key file, hex SHA-256 of the certificate)."""
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.chmod(folder, 0o700)
    ca_key, ca, key, csr, cert, ext = (os.path.join(folder, n) for n in
                                       ("ca.key", "ca.pem", "site.key", "site.csr", "site.pem", "site.ext"))
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "30", "-subj", "/CN=Tolm demo CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    _openssl("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=www.instagram.com")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:www.instagram.com,DNS:instagram.com,DNS:*.instagram.com\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
             "-days", "30", "-extfile", ext)
    for f in (ca_key, key):
        os.chmod(f, 0o600)
    with open(cert) as f:
        fingerprint = hashlib.sha256(ssl.PEM_cert_to_DER_cert(f.read())).hexdigest()
    return cert, key, fingerprint


_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Instagram</title>
<style>body{{font-family:sans-serif;display:flex;justify-content:center;margin-top:60px}}
form,div.card{{border:1px solid #dbdbdb;padding:32px;width:300px;text-align:center}}
input{{display:block;width:100%;margin:6px 0;padding:8px;box-sizing:border-box}}
button{{width:100%;padding:8px;background:#0095f6;color:#fff;border:0;border-radius:8px}}</style></head>
<body>{body}</body></html>"""


def _signed_in_cookies():
    attrs = "; Domain=.instagram.com; Path=/; Secure; SameSite=Lax"
    return [("Set-Cookie", f"sessionid={secrets.token_hex(16)}{attrs}; HttpOnly"),
            ("Set-Cookie", f"csrftoken={secrets.token_hex(16)}{attrs}"),
            ("Set-Cookie", f"ds_user_id={secrets.randbelow(10**10) + 10**9}{attrs}")]


def _site_handler(auto_sign_in):
    class Site(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):  # no cookies in any log
            pass

        def _page(self, status, body, headers=()):
            data = _PAGE.format(body=body).encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            for k, v in headers:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(data)

        def _redirect(self, where, headers=()):
            self.send_response(302)
            self.send_header("Location", where)
            self.send_header("Content-Length", "0")
            for k, v in headers:
                self.send_header(k, v)
            self.end_headers()

        def _signed_in(self):
            return "sessionid=" in self.headers.get("Cookie", "")

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/":
                if not self._signed_in() and auto_sign_in:
                    return self._redirect("/accounts/onetap/?next=%2F", _signed_in_cookies())
                if not self._signed_in():
                    return self._redirect("/accounts/login/")
                return self._page(200, '<div class="card" id="home"><h1>Instagram</h1><p>Signed in</p></div>')
            if path.startswith("/accounts/login"):
                return self._page(200, '<form method="post" action="/accounts/login/" id="login">'
                                       '<h1>Instagram</h1><input name="username" placeholder="Username">'
                                       '<input name="password" type="password" placeholder="Password">'
                                       '<button type="submit" id="log-in">Log in</button></form>')
            if path.startswith("/accounts/onetap"):
                return self._page(200, '<div class="card"><p>Save your login info?</p>'
                                       '<a href="/">Not now</a></div>')
            self._page(404, "<p>Sorry, this page isn't available.</p>")

        def do_POST(self):
            length = min(int(self.headers.get("Content-Length") or 0), 65536)
            form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
            if urllib.parse.urlsplit(self.path).path != "/accounts/login/":
                return self._page(404, "<p>Sorry, this page isn't available.</p>")
            if not form.get("username", [""])[0]:
                return self._page(200, '<p id="error">' + html.escape("Enter your username.") + "</p>")
            self._redirect("/accounts/onetap/?next=%2F", _signed_in_cookies())

    return Site


class FakeInstagramSite:
    def __init__(self, folder, auto_sign_in=False):
        self.folder = folder
        self.auto_sign_in = auto_sign_in
        self.server = None

    def start(self):
        cert, key, fingerprint = make_test_certificate(self.folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _site_handler(self.auto_sign_in))
        self.server.daemon_threads = True
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self.server.server_address[1], fingerprint

    def targets(self):
        """The tunnel's map for this site: every Instagram web name on 443."""
        port = self.server.server_address[1]
        return {f"{name}:443": ("127.0.0.1", port) for name in INSTAGRAM_NAMES}


def _serve_alone():
    parser = argparse.ArgumentParser()
    parser.add_argument("--token", required=True)
    parser.add_argument("--map", action="append", default=[], help="host:port=address:port")
    parser.add_argument("--site-folder")
    parser.add_argument("--port-file")
    parser.add_argument("--auto-sign-in", action="store_true", help="the home page signs in without a form")
    args = parser.parse_args()
    targets = {}
    for entry in args.map:
        name, _, where = entry.partition("=")
        address, _, port = where.rpartition(":")
        targets[name.lower()] = (address, int(port))
    line = ""
    if args.site_folder:
        site = FakeInstagramSite(args.site_folder, args.auto_sign_in)
        site_port, fingerprint = site.start()
        targets.update(site.targets())
        line = f" {site_port} {fingerprint}"

    class Alone(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):  # no tokens in any log
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            keys = [k for k, _ in urllib.parse.parse_qsl(url.query)]
            if self.headers.get("Authorization") != "Bearer " + args.token:
                return _refuse(self, 401, "M_UNKNOWN_TOKEN", "bad token")
            if not keys or keys[0] != "user_id":
                return _refuse(self, 400, "M_MISSING_PARAM", "user_id first")
            if url.path != PATH:
                return _refuse(self, 404, "M_UNRECOGNIZED", "no route")
            handle_tunnel(self, targets)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Alone)
    server.daemon_threads = True
    if args.port_file:
        fd = os.open(args.port_file + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(f"{server.server_address[1]}{line}\n")
        os.replace(args.port_file + ".tmp", args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(_serve_alone())
