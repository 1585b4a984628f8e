"""The directory of the chat host's API under /api/v1, as the demo needs it:
identities of the home server's own people (the localpart as user name, a
number of its own as id, the verified mark for VERIFIED), user name search
and resolve, everybody the user shares a room with, the own identity, user
name checks and changes (kept in memory), and the verified people. The
bearer token is checked by the router; the home server is asked with it, so
a user sees only the people the server shows that user."""
import re
import threading
import zlib

from . import common, service_api
from .matrix import MatrixError, quote

VERIFIED = {"anna"}  # localparts that wear the rosette
RESERVED = {"admin", "support", "vantor"}
NAME = re.compile(r"[a-z][a-z0-9_]{4,31}")
MAX_ROOMS = 100

_lock = threading.Lock()
_names = {}  # user id -> the user name it chose here


def numeric_id(user_id):
    return 100000 + zlib.crc32(user_id.encode()) % 900000


def identity(fake, req, user_id):
    base = service_api.identity_of(fake, req, user_id)
    if base is None:
        return None
    localpart = base["username"]
    with _lock:
        base["username"] = _names.get(user_id, localpart)
    base["official"] = False
    base["verified"] = localpart in VERIFIED
    return base


def everybody(fake, req):
    """The own server's people in the user's rooms, in user id order."""
    ids = set()
    rooms = service_api.as_asker(fake, req, "GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", [])
    for room in rooms[:MAX_ROOMS]:
        try:
            members = service_api.as_asker(fake, req, "GET", f"/_matrix/client/v3/rooms/{quote(room)}/joined_members")
        except MatrixError:
            continue
        ids.update(members.get("joined", {}).keys())
    ids.discard(req.user_id)
    out = []
    for user_id in sorted(ids):
        found = identity(fake, req, user_id)
        if found:
            out.append((found, members_profile(fake, req, user_id)))
    return out


def members_profile(fake, req, user_id):
    try:
        return service_api.as_asker(fake, req, "GET", f"/_matrix/client/v3/profile/{quote(user_id)}")
    except MatrixError:
        return {}


def query_of(req):
    return next((v for k, v in req.query if k == "q"), "")


def handle(fake, req):
    s = req.segments
    if req.method == "GET" and s == ["users"]:
        asked = [v for k, v in req.query if k == "user_id"][:50]
        return common.reply(200, {"users": [i for i in (identity(fake, req, u) for u in asked) if i]})
    if req.method == "GET" and s == ["me"]:
        me = identity(fake, req, req.user_id)
        return common.reply(200, me) if me else common.error(404, "M_NOT_FOUND", "Not in the directory")
    if req.method == "GET" and s == ["people"]:
        people = []
        for found, profile in everybody(fake, req):
            entry = dict(found)
            entry["displayname"] = profile.get("displayname")
            entry["avatar_url"] = profile.get("avatar_url")
            people.append(entry)
        return common.reply(200, {"people": people})
    if req.method == "GET" and s == ["verified"]:
        return common.reply(200, {"users": [f for f, _ in everybody(fake, req) if f["verified"]]})
    if req.method == "GET" and s == ["resolve"]:
        q = query_of(req).strip()
        if not q:
            return common.error(400, "M_INVALID_PARAM", "q is empty")
        for found, _ in everybody(fake, req) + [(identity(fake, req, req.user_id), {})]:
            if found and (q.lstrip("@").lower() == found["username"] or q == str(found["id"])):
                return common.reply(200, found)
        return common.error(404, "M_NOT_FOUND", "Nobody of that name")
    if req.method == "GET" and s == ["search"]:
        q = query_of(req).strip().lstrip("@").lower()
        if len(q) < 2:
            return common.error(400, "M_INVALID_PARAM", "q is too short")
        hits = [f for f, _ in everybody(fake, req) if q in f["username"]]
        hits.sort(key=lambda f: (not f["username"].startswith(q), f["username"]))
        return common.reply(200, {"users": hits})
    if req.method == "GET" and len(s) == 2 and s[0] == "usernames":
        name = s[1].lower()
        if not NAME.fullmatch(name):
            return common.reply(200, {"available": False, "reason": "invalid"})
        if name in RESERVED:
            return common.reply(200, {"available": False, "reason": "reserved"})
        taken = any(f["username"] == name for f, _ in everybody(fake, req))
        return common.reply(200, {"available": not taken, "reason": "taken" if taken else None})
    if req.method == "PUT" and s == ["me", "username"]:
        name = req.body.get("username") if isinstance(req.body, dict) else None
        if name is not None and (not isinstance(name, str) or not NAME.fullmatch(name) or name in RESERVED):
            return common.error(400, "M_INVALID_PARAM", "Not a user name")
        with _lock:
            if name is None:
                _names.pop(req.user_id, None)
            else:
                _names[req.user_id] = name
        return common.reply(200, identity(fake, req, req.user_id))
    return None
