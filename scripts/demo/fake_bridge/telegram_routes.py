"""The Telegram bridge's own routes under "vantor" (besides double_puppet):
canned answers of the shapes the client reads. Every one of them acts for a
login of the user (the query's login_id, else the user's first login): a
user without one, or an unknown login id, gets 404 M_NOT_FOUND. A route not
listed here is missing (404 M_UNRECOGNIZED), as on a bridge without it."""
import re
import struct
import time
import zlib

from . import common


def png(w, h, rgb):
    """A small picture for the media routes."""
    row = b"\x00" + bytes(rgb) * w
    raw = row * h

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PICTURE = png(64, 64, (40, 120, 200))
THUMB = png(16, 16, (200, 120, 40))
RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")


def media(req, data):
    """The bytes, or the part a Range header asks for."""
    wanted = req.headers.get("Range")
    m = RANGE.match(wanted.strip()) if wanted else None
    if not m or (not m.group(1) and not m.group(2)):
        return common.reply(200, raw=data, content_type="image/png", headers={"Accept-Ranges": "bytes"})
    if m.group(1):
        first = int(m.group(1))
        last = min(int(m.group(2)), len(data) - 1) if m.group(2) else len(data) - 1
    else:
        first, last = max(0, len(data) - int(m.group(2))), len(data) - 1
    if first >= len(data) or first > last:
        return common.reply(416, raw=b"", content_type="image/png", headers={"Content-Range": f"bytes */{len(data)}"})
    return common.reply(206, raw=data[first:last + 1], content_type="image/png",
                        headers={"Content-Range": f"bytes {first}-{last}/{len(data)}", "Accept-Ranges": "bytes"})


def media_route(req, route):
    """GET stories/{peer}/{id}, its thumb, inline result thumbs, bot photos."""
    digits = re.compile(r"^-?\d{1,20}$")
    if len(route) == 3 and route[0] == "stories" and digits.match(route[1]) and route[2].isdigit():
        return media(req, PICTURE)
    if len(route) == 4 and route[0] == "stories" and digits.match(route[1]) and route[3] == "thumb":
        return media(req, THUMB)
    if len(route) == 5 and route[:2] == ["bots", "inline"] and route[4] == "thumb" and route[2] and route[3]:
        return media(req, THUMB)
    if len(route) == 3 and route[0] == "bots" and route[1].isdigit() and route[2] == "description_photo":
        return media(req, PICTURE)
    return None


def needs_room(body):
    return isinstance(body, dict) and isinstance(body.get("room_id"), str) and body["room_id"].startswith("!")


def ms_now():
    return int(time.time() * 1000)


def contacts(fake, req, body):
    server = fake.hs.server_name
    return {"contacts": [
        {"user_id": f"@telegram=_700000001:{server}", "first_name": "Mikhail", "last_name": "Orlov"},
        {"user_id": f"@telegram=_700000002:{server}", "first_name": "Olga", "last_name": "Sokolova"},
    ]}


def sponsored_report(fake, req, body):
    if body.get("option"):
        return {"done": True}
    return {"done": False, "options": [{"option": "1", "text": "I don't like it"},
                                       {"option": "2", "text": "Misleading"}]}


def chat_info(fake, req, body):
    return {"kind": "supergroup", "title": "Book club", "members": 3, "online": 1,
            "about": "Books we read together", "role": "member",
            "can": {"send": True, "media": True, "polls": True, "invite": True}}


def chat_members(fake, req, body):
    server = fake.hs.server_name
    members = [
        {"peer": "700000001", "mxid": f"@telegram=_700000001:{server}", "name": "Mikhail Orlov", "role": "creator"},
        {"peer": "700000002", "mxid": f"@telegram=_700000002:{server}", "name": "Olga Sokolova", "role": "member"},
    ]
    offset = body.get("offset", 0) if isinstance(body.get("offset"), int) else 0
    limit = body.get("limit", 50) if isinstance(body.get("limit"), int) else 50
    return {"members": members[offset: offset + limit], "total": len(members)}


def chat_link(fake, req, body):
    if body.get("action") == "new":
        return {"link": f"https://t.me/+new{ms_now()}"}
    return {"link": "https://t.me/+fakebridgeinvite"}


def positive_ids(body):
    ids = body.get("ids")
    return {"ids": [i for i in ids if isinstance(i, int) and not isinstance(i, bool) and i > 0]
            if isinstance(ids, list) else []}


def bot_start(fake, req, body):
    answer = {"peer": "6100000001"}
    if isinstance(body.get("room_id"), str):
        answer["room"] = body["room_id"]
    return answer


def muted(fake, req, body):
    return {"muted": bool(body.get("muted", False))}


# (route under vantor) -> (needs a room, answer of the body)
ROUTES = {
    ("chat", "unread"): (True, lambda f, r, b: {}),
    ("chat", "clear"): (True, lambda f, r, b: {"ts": ms_now()}),
    ("chat", "draft"): (True, lambda f, r, b: {}),
    ("chat", "mute"): (True, lambda f, r, b: {}),
    ("sponsored", "click"): (True, lambda f, r, b: {}),
    ("sponsored", "report"): (True, sponsored_report),
    ("scheduled", "send"): (True, lambda f, r, b: {"sent": False}),
    ("scheduled", "list"): (True, lambda f, r, b: {"chat": "-1001000000001", "messages": []}),
    ("scheduled", "edit"): (True, lambda f, r, b: {}),
    ("scheduled", "now"): (True, lambda f, r, b: {}),
    ("scheduled", "delete"): (True, lambda f, r, b: {}),
    ("chat", "contact"): (True, lambda f, r, b: {}),
    ("chat", "info"): (True, chat_info),
    ("chat", "members"): (True, chat_members),
    ("chat", "members", "add"): (True, lambda f, r, b: {"missed": []}),
    ("chat", "members", "remove"): (True, lambda f, r, b: {}),
    ("chat", "members", "restrict"): (True, lambda f, r, b: {}),
    ("chat", "admins", "set"): (True, lambda f, r, b: {}),
    ("chat", "permissions"): (True, lambda f, r, b: {}),
    ("chat", "edit"): (True, lambda f, r, b: {}),
    ("chat", "link"): (True, chat_link),
    ("topics", "create"): (True, lambda f, r, b: {"room": "!topic:" + f.hs.server_name}),
    ("topics", "edit"): (True, lambda f, r, b: {}),
    ("polls", "voters"): (True, lambda f, r, b: {"total": 0, "voters": []}),
    ("polls", "create"): (True, lambda f, r, b: {}),
    ("polls", "results"): (True, lambda f, r, b: {"polls": []}),
    ("posts", "counters"): (True, lambda f, r, b: {"counters": []}),
    ("links", "join"): (False, lambda f, r, b: {"requested": False}),
    ("stories", "can_send"): (False, lambda f, r, b: {"can": True, "remains": 3}),
    ("contacts",): (False, contacts),
    ("chats", "create"): (False, lambda f, r, b: {"id": "-1001234567890", "missed": []}),
    ("stories", "send"): (False, lambda f, r, b: {"id": ms_now() % 1000000 + 1}),
    ("stories", "delete"): (False, lambda f, r, b: positive_ids(b)),
    ("stories", "toggle_pinned"): (False, lambda f, r, b: positive_ids(b)),
    ("stories", "notify"): (False, muted),
    ("comments", "join"): (True, lambda f, r, b: {}),
    ("comments", "read"): (True, lambda f, r, b: {}),
    ("bots", "open"): (False, bot_start),
    ("bots", "start"): (False, bot_start),
    ("bots", "block"): (True, lambda f, r, b: {}),
    ("bots", "share_contact"): (True, lambda f, r, b: {}),
}


# ---- stories: the strip's people, the own stories, views and reports
STORY_PEER = 700000001


def story_of(story_id, media="photo"):
    now = int(time.time())
    return {"id": story_id, "date": now - 600, "expire_date": now + 86400, "media": media, "public": True,
            "caption": f"Story {story_id}", "privacy": {"kind": "everyone", "users": []}}


def story_peer(peer, name="Mikhail Orlov", stories=(11, 12)):
    return {"peer": peer, "name": name, "first_name": name.split(" ")[0], "username": "mikhail",
            "max_read_id": 0, "stories": [story_of(s) for s in stories]}


def own_peer(req):
    login = req.arg("login_id") or ""
    return int(login) if login.isdigit() and 0 < int(login) < 10 ** 18 else 777000111


def stories_views(fake, req, body):
    server = fake.hs.server_name
    first = not body.get("offset")
    views = [{"peer": 700000001, "name": "Mikhail Orlov", "mxid": f"@telegram=_700000001:{server}",
              "date": int(time.time()) - 60, "reaction": {"emoji": "\u2764"}}] if first else [
             {"peer": 700000002, "name": "Olga Sokolova", "date": int(time.time()) - 30, "blocked": True}]
    answer = {"views": views, "count": 2, "views_count": 2, "reactions_count": 1, "forwards_count": 0}
    if first:
        answer["next_offset"] = "page2"
    return answer


def stories_report(fake, req, body):
    if body.get("message") is not None:
        return {"result": "reported"}
    if body.get("option"):
        return {"result": "comment", "option": body["option"], "optional": True}
    return {"result": "choose", "title": "Why report it?",
            "options": [{"option": "spam", "text": "Spam"}, {"option": "violence", "text": "Violence"}]}


def stories_pinned(fake, req, body):
    peer = body.get("peer") if isinstance(body.get("peer"), int) else STORY_PEER
    return {"count": 2, "pinned_to_top": [12], "peer": story_peer(peer)}


def close_friends(fake, req, body):
    peers = body.get("peers")
    ids = [p for p in peers if isinstance(p, int) and p > 0] if isinstance(peers, list) else [700000002]
    return {"peers": [{"peer": p, "name": f"Friend {p}"} for p in ids]}


STORY_ROUTES = {
    ("stories", "hidden"): (False, lambda f, r, b: {}),
    ("stories", "close_friends"): (False, close_friends),
    ("stories", "privacy"): (False, lambda f, r, b: {}),
    ("stories", "archive"): (False, lambda f, r, b: {"count": 1, "pinned_to_top": [],
                                                      "peer": story_peer(own_peer(r), "Me", (5,))}),
    ("stories", "views"): (False, stories_views),
    ("stories", "pinned"): (False, stories_pinned),
    ("stories", "react"): (False, lambda f, r, b: {}),
    ("stories", "read"): (False, lambda f, r, b: {}),
    ("stories", "reply"): (False, lambda f, r, b: {}),
    ("stories", "report"): (False, stories_report),
    ("stories", "share"): (True, lambda f, r, b: {}),
}
ROUTES.update(STORY_ROUTES)


def story_get(fake, req, route):
    """GET stories/hidden, stories/strip, stories/self, stories/{peer}, stories/{peer}/{id}/info."""
    if not route or route[0] != "stories" or len(route) < 2:
        return None
    digits = re.compile(r"^-?\d{1,20}$")
    if route == ["stories", "hidden"]:
        answer = {"peers": [story_peer(700000003, "Hidden Person", (21,))]}
    elif route == ["stories", "strip"]:
        answer = {"peers": [story_peer(STORY_PEER), story_peer(700000002, "Olga Sokolova", (31,))]}
    elif route == ["stories", "self"]:
        answer = {"peer": story_peer(own_peer(req), "Me", (5,))}
    elif len(route) == 2 and digits.match(route[1]):
        answer = story_peer(int(route[1]))
    elif len(route) == 4 and digits.match(route[1]) and route[2].isdigit() and route[3] == "info":
        answer = story_peer(int(route[1]), stories=(int(route[2]),))
    else:
        return None
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    if not logins or (wanted is not None and all(login["id"] != wanted for login in logins)):
        return common.error(404, "M_NOT_FOUND", "No such Telegram login")
    return common.reply(200, answer)


def handle(fake, req, route):
    if req.method == "GET":
        return story_get(fake, req, route) or media_route(req, route)
    key = tuple(route)
    if len(route) == 3 and route[0] == "folders" and route[2] == "pull" and req.method == "POST":
        entry = (False, lambda f, r, b: {"named": 1, "missing": 0, "started": 1})
    else:
        entry = ROUTES.get(key)
    if entry is None or req.method != "POST":
        return None
    room_scoped, answer = entry
    body = req.body if isinstance(req.body, dict) else None
    if body is None:
        return common.error(400, "M_NOT_JSON", "The body is not a JSON object")
    if room_scoped and not needs_room(body):
        return common.error(400, "M_BAD_JSON", "room_id missing")
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    if not logins or (wanted is not None and all(login["id"] != wanted for login in logins)):
        return common.error(404, "M_NOT_FOUND", "No such Telegram login")
    return common.reply(200, answer(fake, req, body))
