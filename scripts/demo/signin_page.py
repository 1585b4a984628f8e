#!/usr/bin/env python3
"""A stand-in for the service's sign-in page, for the local demo and the tests.

    signin_page.py --user demo [--port 0] [--port-file F]

Answers GET /auth/google?chat=1&app_nonce=<nonce> by redirecting to
    com.vantor.chat://auth?state=<nonce>&token=<JWT>
where the token is a JWT for the user that the home server's JWT login takes
for five minutes, which is what the app signs in with. The key comes from the
environment variable TOLM_DEMO_JWT_SECRET, never from the command line.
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
import time
import urllib.parse

NONCE = re.compile(r"^[A-Za-z0-9_-]{16,64}$")


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def jwt(secret: bytes, localpart: str) -> str:
    header = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode())
    now = int(time.time())
    claims = b64url(json.dumps({"sub": localpart, "iat": now, "exp": now + 300}).encode())
    signing = f"{header}.{claims}".encode()
    return f"{header}.{claims}.{b64url(hmac.new(secret, signing, hashlib.sha256).digest())}"


def handler_for(secret: bytes, user: str):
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
            token = jwt(secret, user)
            link = "com.vantor.chat://auth?" + urllib.parse.urlencode({"state": nonce, "token": token})
            self.send_response(302)
            self.send_header("Location", link)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", "0")
            self.end_headers()

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--user", required=True, help="localpart of the account signed in")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    args = parser.parse_args()
    secret = os.environ.get("TOLM_DEMO_JWT_SECRET", "")
    if not secret:
        sys.exit("TOLM_DEMO_JWT_SECRET is not set")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port),
                                             handler_for(secret.encode(), args.user))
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
