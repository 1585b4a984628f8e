"""The benchmark's home server (scripts/bench-rooms, with its access log),
the loopback sign-in page for its account, and reading its access log."""
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts", "demo"))
import signin_page  # noqa: E402  (the JWT helper)


def stamp(line):
    # "YYYY-MM-DD HH:MM:SS,mmm" in local time.
    return datetime.datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S,%f").timestamp()


RECEIVED = re.compile(r"Received request: (\S+) (\S+)")
PROCESSED = re.compile(r"Processed request: ([0-9.]+)sec/([0-9.]+)sec .*? (\d{3}) \"(\S+) (\S+) HTTP")


class Request:
    def __init__(self, method, path, received):
        self.method, self.path, self.received = method, path, received
        self.done = self.seconds = None

    @property
    def endpoint(self):
        return self.path.split("?", 1)[0]

    def query(self, key):
        values = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get(key)
        return values[0] if values else None


class AccessLog:
    """The requests the server saw from a point on, in arrival order."""

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0

    def mark(self):
        self.offset = os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def requests(self):
        out, waiting = [], {}
        with open(self.path, errors="replace") as f:
            f.seek(self.offset)
            for line in f:
                m = RECEIVED.search(line)
                if m:
                    r = Request(m.group(1), m.group(2), stamp(line))
                    out.append(r)
                    waiting.setdefault((r.method, r.path), []).append(r)
                    continue
                m = PROCESSED.search(line)
                if m:
                    queue = waiting.get((m.group(4), m.group(5)))
                    if queue:
                        r = queue.pop(0)
                        r.done, r.seconds = stamp(line), float(m.group(1))
        return out


class Server:
    """A fresh server on a copy of the seeded account."""

    def __init__(self, work, rooms):
        self.env_file = os.path.join(work, "server.env")
        env = dict(os.environ, TOLM_SYNAPSE_ACCESS_LOG="1")
        subprocess.run([os.path.join(ROOT, "scripts", "bench-rooms"), self.env_file, str(rooms)], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        self.env = dict(l.strip().split("=", 1) for l in open(self.env_file) if "=" in l)
        self.base = self.env["TOLM_HS_BASE_URL"]
        self.log = AccessLog(os.path.join(self.env["TOLM_HS_RUN_DIR"], "homeserver.log"))
        port_file = os.path.join(work, "signin.port")
        page_env = dict(os.environ, TOLM_DEMO_JWT_SECRET=self.env["TOLM_HS_JWT_SECRET"])
        self.page = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "demo", "signin_page.py"),
                                      "--user", self.env["TOLM_BENCH_USER"], "--port-file", port_file],
                                     env=page_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(work, "signin-page.log"), "w"))
        deadline = time.time() + 20
        while not os.path.exists(port_file):
            if self.page.poll() is not None or time.time() > deadline:
                self.stop()
                raise RuntimeError("the sign-in page did not start")
            time.sleep(0.05)
        self.sign_in_host = "127.0.0.1:" + open(port_file).read().strip()

    def stop(self, keep_log=None):
        if keep_log and os.path.exists(self.log.path):
            shutil.copy(self.log.path, keep_log)
        if self.page.poll() is None:
            self.page.terminate()
            self.page.wait()
        subprocess.run([os.path.join(ROOT, "scripts", "bench-rooms"), "--stop", self.env_file], check=False)

    def call(self, method, path, body=None, token=None):
        r = urllib.request.Request(self.base + path, method=method,
                                   data=json.dumps(body).encode() if body is not None else None)
        r.add_header("Content-Type", "application/json")
        if token:
            r.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(r, timeout=120) as a:
            return json.loads(a.read())

    def login(self, localpart, device):
        token = signin_page.jwt(self.env["TOLM_HS_JWT_SECRET"].encode(), localpart)
        return self.call("POST", "/_matrix/client/v3/login",
                         {"type": "org.matrix.login.jwt", "token": token, "initial_device_display_name": device})
