"""The routes all three bridges share: whoami, the start, cancel and end of a
login run, logout, and the bridge's device of the user (vantor/double_puppet)."""
import os
import re
import time

from .matrix import MatrixError
from .state import Run, login_record


def reply(*args, **kwargs):
    from .server import Reply
    return Reply(*args, **kwargs)


def error(*args, **kwargs):
    from .server import error as e
    return e(*args, **kwargs)


RANGE = re.compile(r"bytes=(\d*)-(\d*)")


def byte_range(header, size):
    """(first, last) a Range header asks of size bytes; None when it asks
    nothing the fake reads (no header, another unit, no numbers); "bad" for
    a range that cannot be served."""
    m = RANGE.fullmatch(header.strip()) if header else None
    if not m or (not m.group(1) and not m.group(2)):
        return None
    if m.group(1):
        first = int(m.group(1))
        last = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
    else:  # the last n bytes
        first, last = max(0, size - int(m.group(2))), size - 1
    if first >= size or first > last:
        return "bad"
    return first, last


def ranged(data, content_type, asked):
    """The bytes, or the part asked (as byte_range answers): 200, 206 or 416."""
    size = len(data)
    if asked == "bad":
        return reply(416, raw=b"", content_type=content_type, headers={"Content-Range": f"bytes */{size}"})
    if asked is None:
        return reply(200, raw=data, content_type=content_type, headers={"Accept-Ranges": "bytes"})
    first, last = asked
    return reply(206, raw=data[first:last + 1], content_type=content_type,
                 headers={"Content-Range": f"bytes {first}-{last}/{size}", "Accept-Ranges": "bytes"})


def write_private(path, text):
    """Writes the file whole (mode 0600) or leaves the old one."""
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.replace(tmp, path)


BOTS = {"telegram": "telegrambot", "whatsapp": "whatsappbot", "instagram": "instagrambot"}
LABELS = {"telegram": "Telegram", "whatsapp": "WhatsApp", "instagram": "Instagram"}
FLOWS = {"telegram": ("phone",), "whatsapp": ("phone",), "instagram": ("instagram",)}


def whoami(fake, req):
    account = fake.store.account(req.network, req.user_id)
    answer = {
        "network": {"displayname": LABELS[req.network], "network_id": req.network},
        "login_flows": [{"id": f, "name": f} for f in FLOWS[req.network]],
        "homeserver": fake.hs.server_name,
        "bridge_bot": f"@{BOTS[req.network]}:{fake.hs.server_name}",
        "logins": fake.store.logins_in_order(req.network, req.user_id),
        "vantor_double_puppet": account.double_puppet,
    }
    if req.network == "telegram":
        answer["vantor_export"] = True
    return reply(200, answer)


def double_puppet(fake, req):
    """The bridge signs in as the user with the login token it is given:
    that session is its device of the user."""
    token = req.body.get("login_token") if isinstance(req.body, dict) else None
    if not isinstance(token, str) or not token:
        return error(400, "M_BAD_JSON", "login_token missing")
    try:
        user, access = fake.hs.login_with_token(token, f"{LABELS[req.network]} bridge")
    except MatrixError:
        return error(403, "VANTOR.BAD_LOGIN_TOKEN", "The login token was refused")
    if user != req.user_id:
        return error(403, "VANTOR.BAD_LOGIN_TOKEN", "The login token is another user's")
    account = fake.store.account(req.network, req.user_id)
    with fake.store.lock:
        account.double_puppet = True
        account.device_token = access
    return reply(200, {})


def start(fake, req, flow):
    """A new login run, or the refusal; the caller answers its first step."""
    if flow not in FLOWS[req.network]:
        return None, error(404, "M_NOT_FOUND", "No such login flow")
    account = fake.store.account(req.network, req.user_id)
    if not account.double_puppet:
        return None, error(403, "VANTOR.DOUBLE_PUPPET_REQUIRED", "The bridge needs your device first")
    reconnect = req.arg("login_id")
    with fake.store.lock:
        if reconnect is not None and reconnect not in account.logins:
            return None, error(404, "M_NOT_FOUND", "No such login")
        if reconnect is None and len(account.logins) >= int(fake.config["max_logins"]):
            return None, error(403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", "Too many logins")
        run = Run(flow, reconnect)
        account.runs[run.id] = run
    return run, None


def run_of(fake, req, run_id, step_id, action):
    """The run a step request names, checked: the run exists, the step and
    its action are the current ones and the transaction id is the step's."""
    account = fake.store.account(req.network, req.user_id)
    with fake.store.lock:
        run = account.runs.get(run_id)
    if run is None:
        return None, error(404, "M_NOT_FOUND", "No such login run")
    if step_id != run.step or action != run.action:
        return None, error(400, "M_BAD_STATE", f"The login is at {run.step}, not {step_id}")
    if run.txn and req.arg("txn_id") != run.txn:
        return None, error(400, "M_BAD_STATE", "txn_id does not match the step")
    return run, None


def step(run, kind, step_id, action, **parts):
    """The step answer, and the run moved to it."""
    run.step = step_id
    run.action = action
    body = {"login_id": run.id, "type": kind, "step_id": step_id, "txn_id": run.next_txn()}
    body.update(parts)
    return reply(200, body)


def complete(fake, req, run, login_id, name, phone="", username=""):
    """Ends the run with the login made (or renewed) and starts its portals.
    A reconnect renews the login it names, whatever account signed in."""
    if run.reconnect is not None:
        login_id = run.reconnect
    holder = fake.store.owner_of(req.network, login_id, req.user_id)
    if holder is not None:
        return error(409, f"VANTOR.{req.network.upper()}_CONNECTED_ELSEWHERE",
                     "The account is connected to another user")
    account = fake.store.account(req.network, req.user_id)
    with fake.store.lock:
        account.runs.pop(run.id, None)
        fresh = login_id not in account.logins
        record = login_record(login_id, name, phone, username)
        record["state"]["timestamp"] = int(time.time())
        account.logins[login_id] = record
        device = account.device_token
    fake.store.save()
    if fresh and fake.portals_on:
        fake.portals.make(req.network, req.user_id, login_id, device)
    run.step = None
    return reply(200, {"login_id": run.id, "type": "complete", "step_id": f"fi.mau.{req.network}.complete",
                       "instructions": f"Logged in as {name}",
                       "complete": {"user_login_id": login_id}})


def cancel(fake, req, run_id):
    account = fake.store.account(req.network, req.user_id)
    with fake.store.lock:
        run = account.runs.pop(run_id, None)
    if run is None:
        return error(404, "M_NOT_FOUND", "No such login run")
    return reply(200, {})


def logout(fake, req, login_id):
    account = fake.store.account(req.network, req.user_id)
    with fake.store.lock:
        gone = account.logins.pop(login_id, None)
    if gone is None:
        return error(404, "M_NOT_FOUND", "No such login")
    fake.store.save()
    return reply(200, {})


def shared_routes(fake, req):
    """The shared routes, or None for the bridge's own."""
    s, m = req.segments, req.method
    if s == ["whoami"] and m == "GET":
        return whoami(fake, req)
    if s == ["vantor", "double_puppet"] and m == "POST":
        return double_puppet(fake, req)
    if len(s) == 3 and s[:2] == ["login", "cancel"] and m == "POST":
        return cancel(fake, req, s[2])
    if len(s) == 2 and s[0] == "logout" and m == "POST":
        return logout(fake, req, s[1])
    return None
