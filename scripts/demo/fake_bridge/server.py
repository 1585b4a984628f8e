"""The fake bridges' HTTP server: one loopback listener for the three
provisioning APIs, the checks every bridge request passes (the bearer token
against the home server, "user_id" first in the query and equal to the
token's user), the record of requests, the injected answers, and the
control API under /_fake/ that only a holder of the control token reaches."""
import hmac
import http.server
import json
import select
import socket
import socketserver
import threading
import time
import urllib.parse

from . import agent_api, directory_api, instagram, media_proxy, service_api, telegram, telegram_calls, translate_api, whatsapp
from .matrix import Homeserver, MatrixError
from .portals import Portals
from .state import Store, login_record, NETWORKS

try:  # the Instagram byte tunnel's side, when it is there
    from . import tunnel
except ImportError:  # pragma: no cover
    tunnel = None

MODULES = {"telegram": telegram, "whatsapp": whatsapp, "instagram": instagram}
TUNNEL_PATH = "/api/instagram/tunnel/v1"
SERVICE_PATH = "/api/v1"  # the chat host's own API
MAX_BODY = 8 * 1024 * 1024
MAX_RECORDED = 5000
SECRET_HEADERS = ("authorization", "cookie", "proxy-authorization", "set-cookie")
# Body keys of the login routes whose values are secrets: masked in the record.
SECRET_KEYS = ("login_token", "fi.mau.telegram.login.password", "fi.mau.telegram.login.code")


class Reply:
    def __init__(self, status=200, body=None, raw=None, content_type="application/json", headers=None):
        self.status = status
        self.body = {} if body is None and raw is None else body
        self.raw = raw
        self.content_type = content_type
        self.headers = headers or {}


def error(status, errcode, text, **extra):
    body = {"errcode": errcode, "error": text}
    body.update(extra)
    return Reply(status, body)


def unrecognized():
    return error(404, "M_UNRECOGNIZED", "Unrecognized request")


class Request:
    """One bridge request after the checks."""

    def __init__(self, method, network, segments, query, headers, body, user_id):
        self.method = method
        self.network = network
        self.segments = segments  # decoded path segments under the bridge's base
        self.query = query        # [(key, value)] in order
        self.headers = headers
        self.body = body          # the JSON body, None when there was none or it was not JSON
        self.user_id = user_id

    def arg(self, key):
        for k, v in self.query:
            if k == key:
                return v
        return None


def masked(body, web_login, service=False):
    """The body as recorded: tokens, codes and passwords as "***", on the
    web login's routes every cookie value, and on the chat host's own API a
    group link's token."""
    if not isinstance(body, dict):
        return body
    out = {}
    for key, value in body.items():
        secret = key in SECRET_KEYS or (web_login and key != "phone_number") or (service and key == "token")
        out[key] = "***" if secret and isinstance(value, str) and value else value
    return out


class Injection:
    """An answer given instead of the bridge's own, to requests that match."""

    FIELDS = ("errcode", "error", "tg_error", "retry_after_ms", "until")

    def __init__(self, rule, seq):
        self.id = seq
        self.method = rule.get("method")
        self.path = rule.get("path", "*")
        self.user_id = rule.get("user_id")
        self.times = int(rule.get("times", 1))  # -1: every time
        self.rule = rule
        self.used = 0

    def matches(self, method, path, user_id):
        if self.times == 0:
            return False
        if self.method and self.method.upper() != method:
            return False
        if self.user_id and self.user_id != user_id:
            return False
        if self.path.endswith("*"):
            return path.startswith(self.path[:-1])
        return path == self.path


class Fake:
    def __init__(self, hs, store, control_token, portals_on=True, tunnel_targets=None, join_as_user=False):
        self.hs = hs
        self.store = store
        self.control_token = control_token
        self.lock = threading.RLock()
        self.requests = []
        self.seq = 0
        self.injections = []
        self.injection_seq = 0
        self.portals = Portals(hs, store, join_as_user) if hs.jwt_secret else None
        self.portals_on = portals_on and self.portals is not None
        self.tunnel_targets = tunnel_targets or {}
        self.config = {
            "whatsapp_holds": 1,       # display_and_wait answers that hold before the login completes
            "whatsapp_hold_ms": 0,     # how long each hold waits before it answers
            "whatsapp_hold_status": 504,
            "max_logins": 5,
            "bot_wait_ms": 3000,       # how long the bridge waits for a bot's answer to a key
            "transcribe_partials": 1,  # partial transcripts before the final one (-1: never final)
        }

    # ---- record

    def record(self, entry):
        with self.lock:
            self.seq += 1
            entry["seq"] = self.seq
            self.requests.append(entry)
            if len(self.requests) > MAX_RECORDED:
                del self.requests[: len(self.requests) - MAX_RECORDED]
        return entry

    def injection_for(self, method, path, user_id):
        with self.lock:
            for inj in self.injections:
                if inj.matches(method, path, user_id):
                    if inj.times > 0:
                        inj.times -= 1
                    inj.used += 1
                    return inj
        return None

    # ---- the control API

    def control(self, method, path, query, body):
        if path == "/_fake/inject" and method == "POST":
            if not isinstance(body, dict):
                return error(400, "M_BAD_JSON", "an object please")
            with self.lock:
                self.injection_seq += 1
                inj = Injection(body, self.injection_seq)
                self.injections.append(inj)
            return Reply(200, {"id": inj.id})
        if path == "/_fake/injections" and method == "GET":
            with self.lock:
                return Reply(200, {"injections": [{"id": i.id, "used": i.used, "left": i.times, "rule": i.rule}
                                                  for i in self.injections]})
        if path == "/_fake/requests" and method == "GET":
            since = int(dict(query).get("since", "0") or 0)
            with self.lock:
                return Reply(200, {"requests": [r for r in self.requests if r["seq"] > since], "last": self.seq})
        if path == "/_fake/reset" and method == "POST":
            body = body if isinstance(body, dict) else {}
            with self.lock:
                self.requests.clear()
                self.injections.clear()
            translate_api.reset()
            self.store.reset(logins=bool(body.get("logins", False)))
            return Reply(200, {})
        if path == "/_fake/config" and method == "POST":
            if not isinstance(body, dict):
                return error(400, "M_BAD_JSON", "an object please")
            with self.lock:
                for key, value in body.items():
                    if key == "portals":
                        self.portals_on = bool(value) and self.portals is not None
                    elif key in self.config:
                        self.config[key] = value
                    else:
                        return error(400, "M_INVALID_PARAM", f"no setting {key}")
                return Reply(200, dict(self.config, portals=self.portals_on))
        if path == "/_fake/logins" and method == "POST":
            return self._set_logins(body)
        if path == "/_fake/logins" and method == "GET":
            q = dict(query)
            network, user = q.get("network"), q.get("user_id")
            if network not in NETWORKS or not user:
                return error(400, "M_INVALID_PARAM", "network and user_id please")
            account = self.store.account(network, user)
            return Reply(200, {"logins": self.store.logins_in_order(network, user),
                               "double_puppet": account.double_puppet,
                               "runs": [{"id": r.id, "flow": r.flow, "step": r.step} for r in account.runs.values()]})
        if path == "/_fake/portals" and method == "GET":
            if not self.portals:
                return Reply(200, {"portals": [], "pending": 0})
            return Reply(200, self.portals.listing())
        if path == "/_fake/telegram_call" and method == "POST":
            return self._telegram_call(body)
        return unrecognized()

    def _telegram_call(self, body):
        """A Telegram contact calls (or the call ends): {room_id, call_id,
        state, video?, date?, reason?, sender?}. The ring goes into the direct
        chat as its contact's ghost, or as sender (a localpart) when given;
        answers {event_id}."""
        if not isinstance(body, dict) or not isinstance(body.get("room_id"), str) \
                or not isinstance(body.get("call_id"), int) or body.get("state") not in ("ringing", "ended"):
            return error(400, "M_INVALID_PARAM", "room_id, call_id and state (ringing or ended) please")
        if not self.portals:
            return error(400, "M_INVALID_PARAM", "the fake has no home server session")
        room = body["room_id"]
        try:
            sender = body.get("sender")
            if not isinstance(sender, str):
                bot = self.portals.session("telegrambot")
                caller = telegram_calls.caller_of(bot.read_state(room, "m.bridge", "telegram"))
                if caller is None:
                    return error(400, "M_INVALID_PARAM", "not a Telegram direct chat")
                sender = f"telegram=_{caller}"
            content = telegram_calls.ring_content(body["call_id"], body["state"], body.get("video", False),
                                                  body.get("date"), body.get("reason"))
            event = self.portals.session(sender).send(room, content, telegram_calls.TYPE)
        except MatrixError as e:
            return error(400, "M_INVALID_PARAM", f"the home server refused: {e.status} {e.errcode}")
        return Reply(200, {"event_id": event})

    def _set_logins(self, body):
        """Sets what the bridge knows of a user: {network, user_id, logins:
        [{id, name?, phone?, username?, avatar?, state_event?, error?}],
        double_puppet?}. Logins given replace the user's logins."""
        if not isinstance(body, dict) or body.get("network") not in NETWORKS or not body.get("user_id"):
            return error(400, "M_INVALID_PARAM", "network and user_id please")
        account = self.store.account(body["network"], body["user_id"])
        with self.store.lock:
            if "logins" in body:
                logins = {}
                for item in body["logins"] or []:
                    if not isinstance(item, dict) or not isinstance(item.get("id"), str):
                        return error(400, "M_INVALID_PARAM", "each login needs an id")
                    if "raw" in item:  # a login object exactly as given
                        logins[item["id"]] = item["raw"]
                        continue
                    logins[item["id"]] = login_record(
                        item["id"], item.get("name", ""), item.get("phone", ""), item.get("username", ""),
                        item.get("avatar"), item.get("state_event", "CONNECTED"), item.get("error"))
                account.logins = logins
            if "double_puppet" in body:
                account.double_puppet = bool(body["double_puppet"])
        self.store.save()
        return Reply(200, {"logins": self.store.logins_in_order(body["network"], body["user_id"])})

    # ---- bridge requests

    def answer(self, req):
        module = MODULES[req.network]
        reply = module.handle(self, req)
        return reply if reply is not None else unrecognized()


def handler_class(fake):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "FakeBridge/1"

        def log_message(self, fmt, *args):  # nothing with tokens or bodies goes to a log
            pass

        # ---- the answer

        def send_reply(self, reply, entry=None):
            if reply.raw is not None:
                data = reply.raw if isinstance(reply.raw, bytes) else reply.raw.encode()
            else:
                data = json.dumps(reply.body).encode()
            if reply.status in (204, 304):  # answers that carry no body
                data = b""
            self.send_response(reply.status)
            self.send_header("Content-Type", reply.content_type)
            self.send_header("Content-Length", str(len(data)))
            for k, v in reply.headers.items():
                self.send_header(k, v)
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
            if entry is not None:
                entry["status"] = reply.status

        def read_body(self):
            length = self.headers.get("Content-Length")
            if not length:
                return b""
            n = int(length)
            if n < 0 or n > MAX_BODY:
                raise ValueError("body too large")
            return self.rfile.read(n)

        def handle_any(self):
            url = urllib.parse.urlsplit(self.path)
            raw_segments = url.path.split("/")
            segments = [urllib.parse.unquote(s) for s in raw_segments]
            path = "/".join(segments)
            query = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
            try:
                raw_body = self.read_body()
            except ValueError:
                self.close_connection = True
                return self.send_reply(error(413, "M_TOO_LARGE", "body too large"))
            body = None
            if raw_body:
                try:
                    body = json.loads(raw_body)
                except ValueError:
                    body = None

            if path.startswith("/_fake/"):
                return self.handle_control(path, query, body)
            if path == translate_api.PUBLIC_PATH:  # an outside service: no token is checked or wanted
                return self.handle_public_translate(query)

            network = None
            under = None
            for n in NETWORKS:
                base = f"/api/{n}/v3"
                if path == base or path.startswith(base + "/"):
                    network, under = n, segments[len(base.split("/")):]
            is_tunnel = path == TUNNEL_PATH or path.startswith(TUNNEL_PATH + "/")
            is_service = path.startswith(SERVICE_PATH + "/")
            is_agent = path.startswith(agent_api.PATH + "/")
            is_service = is_service or is_agent
            if path == media_proxy.PREFIX or path.startswith(media_proxy.PREFIX + "/"):
                return self.handle_media(path, segments)
            if network is None and not is_tunnel and not is_service:
                return self.send_reply(unrecognized())

            login_route = bool(under) and under[0] == "login" and network == "instagram"
            headers = {k.lower(): ("***" if k.lower() in SECRET_HEADERS else v) for k, v in self.headers.items()}
            auth = self.headers.get("Authorization", "")
            if auth.startswith("Bearer ") and auth[7:]:
                headers["authorization"] = "Bearer ***"
            entry = fake.record({
                "method": self.command, "path": path, "query": [list(p) for p in query], "headers": headers,
                "body": masked(body, login_route, is_service) if body is not None else (
                    {"raw": raw_body.decode("utf-8", "replace")[:2000]} if raw_body else None),
                "time": time.time()})

            # The checks every bridge request passes.
            if not auth.startswith("Bearer ") or not auth[7:].strip():
                return self.send_reply(error(401, "M_MISSING_TOKEN", "Missing access token"), entry)
            user = fake.hs.user_of_token(auth[7:].strip())
            if user is None:
                return self.send_reply(error(401, "M_UNKNOWN_TOKEN", "Unknown access token"), entry)
            if is_service:  # the chat host's API knows the user by the token alone
                entry["user_id"] = user
                injection = fake.injection_for(self.command, path, user)
                if injection is not None:
                    entry["injected"] = injection.id
                    if self.play(injection.rule, entry):
                        return
                req = Request(self.command, "service", segments[len(SERVICE_PATH.split("/")):], query, self.headers,
                              body, user)
                req.token = auth[7:].strip()
                if is_agent:  # the agent's answers stream, so its module writes them itself
                    req.segments = segments[len(agent_api.PATH.split("/")):]
                    try:
                        reply = agent_api.handle(self, req)
                    except Exception as e:
                        reply = error(500, "M_UNKNOWN", f"fake agent fault: {type(e).__name__}")
                    if reply is not None:
                        self.send_reply(reply, entry)
                    else:
                        entry["status"] = 200
                    return
                try:
                    reply = (directory_api.handle(fake, req) or service_api.handle(fake, req)
                             or translate_api.handle(fake, req) or unrecognized())
                except MatrixError as e:  # the home server refused what the fake asked for the user
                    reply = error(502, "M_UNKNOWN", f"home server: {e.status} {e.errcode}")
                except Exception as e:
                    reply = error(500, "M_UNKNOWN", f"fake bridge fault: {type(e).__name__}")
                return self.send_reply(reply, entry)
            if not query or query[0][0] != "user_id":
                return self.send_reply(error(400, "M_INVALID_PARAM", "user_id must be the first query key"), entry)
            if query[0][1] != user:
                return self.send_reply(error(403, "M_FORBIDDEN", "user_id is not the token's user"), entry)
            entry["user_id"] = user

            injection = fake.injection_for(self.command, path, user)
            if injection is not None:
                entry["injected"] = injection.id
                if self.play(injection.rule, entry):
                    return

            if is_tunnel:
                if tunnel is None or not hasattr(tunnel, "handle_tunnel"):
                    return self.send_reply(unrecognized(), entry)
                return tunnel.handle_tunnel(self, fake.tunnel_targets)

            req = Request(self.command, network, under, query[1:], self.headers, body, user)
            try:
                reply = fake.answer(req)
            except Exception as e:  # a fault of the fake itself: tell the test plainly
                reply = error(500, "M_UNKNOWN", f"fake bridge fault: {type(e).__name__}")
            self.send_reply(reply, entry)

        # ---- injected answers

        def play(self, rule, entry):
            """Plays an injected answer; False when the rule only delays the
            bridge's own answer."""
            delay = float(rule.get("delay_ms", 0)) / 1000.0
            if delay > 0 and self.wait_or_gone(delay):
                entry["status"] = 0
                return True
            if rule.get("close"):  # no answer at all
                entry["status"] = 0
                self.close_connection = True
                self.hard_close()
                return True
            if rule.get("silent"):  # the connection stays open, nothing comes
                entry["status"] = 0
                self.wait_or_gone(float(rule.get("silent_s", 600)))
                self.close_connection = True
                return True
            if rule.get("endless"):  # a body that never ends
                entry["status"] = rule.get("status", 200)
                self.close_connection = True
                self.send_response(int(rule.get("status", 200)))
                self.send_header("Content-Type", "application/json")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                try:
                    self.write_chunk(b'{"logins": [')
                    deadline = time.monotonic() + float(rule.get("endless_s", 600))
                    while time.monotonic() < deadline:
                        self.write_chunk(b'{"id": "1"}, ')
                        time.sleep(0.05)
                except OSError:
                    pass
                return True
            has_answer = any(k in rule for k in ("status", "body", "raw") + Injection.FIELDS)
            if not has_answer:
                return False
            status = int(rule.get("status", 200))
            if "raw" in rule:
                reply = Reply(status, raw=rule["raw"], content_type=rule.get("content_type", "text/plain"))
            elif "body" in rule:
                reply = Reply(status, rule["body"])
            else:
                body = {k: rule[k] for k in Injection.FIELDS if k in rule}
                reply = Reply(status, body)
            if rule.get("cut"):  # headers and half the body, then the socket closes
                data = reply.raw.encode() if isinstance(reply.raw, str) else (
                    reply.raw if reply.raw is not None else json.dumps(reply.body).encode())
                if len(data) < 8:
                    data = data + b" " * (8 - len(data))
                self.send_response(status)
                self.send_header("Content-Type", reply.content_type)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                entry["status"] = status
                self.close_connection = True
                self.hard_close()
                return True
            self.send_reply(reply, entry)
            return True

        def write_chunk(self, data):
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            self.wfile.flush()

        def hard_close(self):
            try:
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

        def wait_or_gone(self, seconds):
            """Waits; True when the client closed the connection meanwhile."""
            deadline = time.monotonic() + seconds
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                readable, _, _ = select.select([self.connection], [], [], min(left, 0.5))
                if readable:
                    try:
                        if not self.connection.recv(1, socket.MSG_PEEK):
                            return True
                    except OSError:
                        return True
                    # Pipelined bytes of another request: keep waiting without reading them.
                    time.sleep(min(left, 0.05))

        # ---- control

        def handle_public_translate(self, query):
            headers = {k.lower(): ("***" if k.lower() in SECRET_HEADERS else v) for k, v in self.headers.items()}
            entry = fake.record({"method": self.command, "path": translate_api.PUBLIC_PATH,
                                 "query": [list(p) for p in query], "headers": headers, "body": None,
                                 "time": time.time()})
            injection = fake.injection_for(self.command, translate_api.PUBLIC_PATH, None)
            if injection is not None:
                entry["injected"] = injection.id
                if self.play(injection.rule, entry):
                    return
            self.send_reply(translate_api.public(fake, query), entry)

        def handle_media(self, path, segments):
            auth = self.headers.get("Authorization", "")
            entry = fake.record({"method": self.command, "path": path, "range": self.headers.get("Range"),
                                 "headers": {"authorization": "Bearer ***"} if auth else {}, "time": time.time()})
            token = auth[7:].strip() if auth.startswith("Bearer ") else ""
            if not token or fake.hs.user_of_token(token) is None:
                return self.send_reply(error(401, "M_UNKNOWN_TOKEN", "Unknown access token"), entry)
            prefix = len(media_proxy.PREFIX.split("/"))
            self.send_reply(media_proxy.handle(fake, self.command, segments[prefix:], self.headers, token), entry)

        def handle_control(self, path, query, body):
            given = self.headers.get("Authorization", "")
            expected = "Bearer " + fake.control_token
            if not fake.control_token or not hmac.compare_digest(given.encode(), expected.encode()):
                return self.send_reply(error(403, "M_FORBIDDEN", "control token needed"))
            self.send_reply(fake.control(self.command, path, query, body))

        def do_GET(self):
            self.handle_any()

        def do_POST(self):
            self.handle_any()

        def do_PUT(self):
            self.handle_any()

        def do_DELETE(self):
            self.handle_any()

        def do_PATCH(self):
            self.handle_any()

        def do_HEAD(self):
            self.handle_any()

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def make_server(port, fake):
    return Server(("127.0.0.1", port), handler_class(fake))


def make_fake(homeserver, server_name, jwt_secret, control_token, state_path=None, portals=True, tunnel_targets=None,
              join_as_user=False):
    hs = Homeserver(homeserver, server_name, jwt_secret)
    return Fake(hs, Store(state_path), control_token, portals, tunnel_targets, join_as_user)
