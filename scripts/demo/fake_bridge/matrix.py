"""What the fake asks of the real home server: who a bearer token belongs to,
whether a login token signs a user in (the bridge's device of that user), and
the bots' and ghosts' sessions that make portal rooms."""
import base64
import hashlib
import hmac
import json
import threading
import time
import urllib.error
import urllib.parse
import urllib.request


class MatrixError(Exception):
    def __init__(self, status, errcode, text):
        super().__init__(f"HTTP {status} {errcode}")
        self.status = status
        self.errcode = errcode
        self.text = text


def _b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def jwt(secret, localpart):
    header = _b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode())
    now = int(time.time())
    claims = _b64url(json.dumps({"sub": localpart, "iat": now, "exp": now + 300}).encode())
    signing = f"{header}.{claims}".encode()
    return f"{header}.{claims}.{_b64url(hmac.new(secret, signing, hashlib.sha256).digest())}"


def quote(text):
    return urllib.parse.quote(text, safe="")


class Homeserver:
    def __init__(self, base, server_name, jwt_secret):
        self.base = base.rstrip("/")
        self.server_name = server_name
        self.jwt_secret = jwt_secret
        self._tokens = {}  # token -> (user id, checked at)
        self._lock = threading.Lock()

    def call(self, method, path, body=None, token=None, timeout=30, raw=None, content_type="application/json"):
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        req = urllib.request.Request(self.base + path, method=method, data=data)
        if data is not None:
            req.add_header("Content-Type", content_type)
        if token:
            req.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(req, timeout=timeout) as reply:
                text = reply.read()
                return json.loads(text) if text else {}
        except urllib.error.HTTPError as e:
            raw = e.read()
            try:
                answer = json.loads(raw)
            except ValueError:
                answer = {}
            errcode = answer.get("errcode", "") if isinstance(answer, dict) else ""
            raise MatrixError(e.code, errcode, answer.get("error", "") if isinstance(answer, dict) else "") from None

    # ---- who asks

    def user_of_token(self, token, ttl=60.0):
        """The user the token signs in, or None when the server refuses it.
        Answers are kept for ttl seconds; refusals are not kept."""
        now = time.monotonic()
        with self._lock:
            known = self._tokens.get(token)
            if known and now - known[1] < ttl:
                return known[0]
        try:
            answer = self.call("GET", "/_matrix/client/v3/account/whoami", token=token, timeout=10)
        except MatrixError:
            return None
        user = answer.get("user_id") if isinstance(answer, dict) else None
        if not isinstance(user, str):
            return None
        with self._lock:
            self._tokens[token] = (user, now)
        return user

    def login_with_token(self, login_token, device_name):
        """Signs in with a login token; the new session (user id, access
        token), or MatrixError when the server refuses the token."""
        answer = self.call("POST", "/_matrix/client/v3/login", {
            "type": "m.login.token", "token": login_token, "initial_device_display_name": device_name})
        return answer["user_id"], answer["access_token"]

    # ---- the bridges' own users

    def session(self, localpart, display_name=None):
        return Session(self, localpart, display_name)


class Session:
    """One of the bridge's users (its bot, a ghost), signed in by JWT."""

    def __init__(self, hs, localpart, display_name=None):
        self.hs = hs
        self.user_id = f"@{localpart}:{hs.server_name}"
        answer = hs.call("POST", "/_matrix/client/v3/login", {
            "type": "org.matrix.login.jwt", "token": jwt(hs.jwt_secret, localpart),
            "initial_device_display_name": "fake bridge"})
        self.token = answer["access_token"]
        self.txn = 0
        if display_name:
            hs.call("PUT", f"/_matrix/client/v3/profile/{quote(self.user_id)}/displayname",
                    {"displayname": display_name}, token=self.token)

    def call(self, method, path, body=None):
        return self.hs.call(method, path, body, token=self.token)

    def create(self, **body):
        return self.call("POST", "/_matrix/client/v3/createRoom", body)["room_id"]

    def join(self, room):
        self.call("POST", f"/_matrix/client/v3/join/{quote(room)}", {})

    def send(self, room, content, kind="m.room.message"):
        self.txn += 1
        path = f"/_matrix/client/v3/rooms/{quote(room)}/send/{kind}/fb{time.time_ns()}{self.txn}"
        return self.call("PUT", path, content)["event_id"]

    def state(self, room, kind, key, content):
        self.call("PUT", f"/_matrix/client/v3/rooms/{quote(room)}/state/{kind}/{quote(key)}", content)

    def read_state(self, room, kind, key=""):
        return self.call("GET", f"/_matrix/client/v3/rooms/{quote(room)}/state/{kind}/{quote(key)}")

    def upload(self, data, name, content_type):
        """The mxc address of the bytes put in the home server's media store."""
        return self.hs.call("POST", "/_matrix/media/v3/upload?filename=" + quote(name), token=self.token,
                            raw=data, content_type=content_type)["content_uri"]


class TokenSession:
    """A session of which only the access token is known (the user's
    device made by a login token)."""

    def __init__(self, hs, user_id, token):
        self.hs = hs
        self.user_id = user_id
        self.token = token

    def join(self, room):
        self.hs.call("POST", f"/_matrix/client/v3/join/{quote(room)}", {}, token=self.token)
