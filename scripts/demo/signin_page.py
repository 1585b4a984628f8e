#!/usr/bin/env python3
"""A stand-in for the service's sign-in page, for the local demo and the tests.

    signin_page.py --homeserver http://127.0.0.1:8008 --user demo [--port 0] [--port-file F]

Answers GET /auth/google?chat=1&app_nonce=<nonce> by signing the user in to the
home server (JWT login; the key comes from the environment variable
TOLM_DEMO_JWT_SECRET, never from the command line), asking the server for a
one-time login token and redirecting to
    com.vantor.chat://auth?state=<nonce>&token=<login token>
Listens on 127.0.0.1 only. GET /health answers 200 once it listens. The chosen
port is written to --port-file (mode 0600) when given.
"""
import argparse
import base64
import hashlib
import hmac
import http.server
import json
import os
import re
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

NONCE = re.compile(r"^[A-Za-z0-9_-]{16,64}$")


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def jwt(secret: bytes, localpart: str) -> str:
    header = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode())
    now = int(time.time())
    claims = b64url(json.dumps({"sub": localpart, "iat": now, "exp": now + 300}).encode())
    signing = f"{header}.{claims}".encode()
    return f"{header}.{claims}.{b64url(hmac.new(secret, signing, hashlib.sha256).digest())}"


class Minter:
    """Keeps one session of the page and mints login tokens with it."""

    def __init__(self, homeserver: str, user: str, secret: bytes):
        self.homeserver = homeserver.rstrip("/")
        self.user = user
        self.secret = secret
        self.access_token = None
        self.lock = threading.Lock()

    def _call(self, method, path, body, token=None):
        req = urllib.request.Request(self.homeserver + path, method=method,
                                     data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
        if token:
            req.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(req, timeout=30) as reply:
            return json.loads(reply.read())

    def _login(self):
        answer = self._call("POST", "/_matrix/client/v3/login", {
            "type": "org.matrix.login.jwt", "token": jwt(self.secret, self.user),
            "initial_device_display_name": "Demo sign-in page"})
        self.access_token = answer["access_token"]

    def login_token(self) -> str:
        with self.lock:
            for attempt in range(2):
                if self.access_token is None:
                    self._login()
                try:
                    return self._call("POST", "/_matrix/client/v1/login/get_token", {},
                                      self.access_token)["login_token"]
                except urllib.error.HTTPError as e:
                    if attempt:
                        raise
                    if e.code == 401:
                        # A session that the server forgot: sign in again once.
                        self.access_token = None
                    elif e.code == 429:
                        # The server mints one token a minute per user.
                        wait_ms = json.loads(e.read() or b"{}").get("retry_after_ms", 60000)
                        time.sleep(min(max(wait_ms, 0), 61000) / 1000)
                    else:
                        raise
            raise RuntimeError("unreachable")


def handler_for(minter: Minter):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, fmt, *args):  # no tokens in any log
            pass

        def _answer(self, status, text):
            body = text.encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/health":
                return self._answer(200, "ok\n")
            if url.path != "/auth/google":
                return self._answer(404, "not found\n")
            query = urllib.parse.parse_qs(url.query)
            nonce = (query.get("app_nonce") or [""])[0]
            if not NONCE.match(nonce):
                return self._answer(400, "missing or malformed app_nonce\n")
            try:
                token = minter.login_token()
            except Exception as e:  # the server is down or refuses: say so, keep serving
                return self._answer(502, f"the home server did not give a login token: {type(e).__name__}\n")
            link = "com.vantor.chat://auth?" + urllib.parse.urlencode({"state": nonce, "token": token})
            self.send_response(302)
            self.send_header("Location", link)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", "0")
            self.end_headers()

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--homeserver", required=True)
    parser.add_argument("--user", required=True, help="localpart of the account signed in")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    args = parser.parse_args()
    secret = os.environ.get("TOLM_DEMO_JWT_SECRET", "")
    if not secret:
        sys.exit("TOLM_DEMO_JWT_SECRET is not set")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port),
                                             handler_for(Minter(args.homeserver, args.user, secret.encode())))
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(f"{port}\n")
        os.replace(tmp, args.port_file)
    print(f"sign-in page on 127.0.0.1:{port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
