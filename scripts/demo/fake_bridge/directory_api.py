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
LOCALPART = re.compile(r"[a-z0-9._-]+")
MAX_ROOMS = 100

_lock = threading.Lock()
_names = {}  # user id -> the user name it chose here


def person(fake, req, user_id):
    """The identity of one of the home server's own people and the profile
    it read; None for bots (`...bot`), ghosts and service accounts (`=`),
    other servers' users and anybody without a profile."""
    server = fake.hs.server_name
    if not isinstance(user_id, str) or not user_id.startswith("@") or not user_id.endswith(":" + server):
        return None
    localpart = user_id[1:-len(server) - 1]
    if not LOCALPART.fullmatch(localpart) or localpart.endswith("bot"):
        return None
    try:
        profile = service_api.as_asker(fake, req, "GET", f"/_matrix/client/v3/profile/{quote(user_id)}")
    except MatrixError:
        return None  # nobody the home server knows
    with _lock:
        username = _names.get(user_id, localpart)
    found = {"user_id": user_id, "id": 100000 + zlib.crc32(user_id.encode()) % 900000, "username": username,
             "official": False, "verified": localpart in VERIFIED}
    return found, profile


def identity(fake, req, user_id):
    found = person(fake, req, user_id)
    return found[0] if found else None


def everybody(fake, req):
    """The own server's people in the user's rooms with their profiles, in
    user id order."""
    ids = set()
    rooms = service_api.as_asker(fake, req, "GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", [])
    for room in rooms[:MAX_ROOMS]:
        try:
            members = service_api.as_asker(fake, req, "GET", f"/_matrix/client/v3/rooms/{quote(room)}/joined_members")
        except MatrixError:
            continue
        ids.update(members.get("joined", {}).keys())
    ids.discard(req.user_id)
    return [found for found in (person(fake, req, user_id) for user_id in sorted(ids)) if found]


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
