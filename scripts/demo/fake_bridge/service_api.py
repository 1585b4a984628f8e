"""The chat host's own API under /api/v1, as far as the demo needs it: the
sticker packs (catalog, packs by name, adding one by name or link) with
pictures in the home server's media store, own groups' invite links
(made, revoked, checked), the GIF service's configuration and the
directory's identities of the home server's people (users). Every request
carries a bearer token the home server knows; anything else here is missing
(404 M_UNRECOGNIZED)."""
import gzip
import hashlib
import json
import math
import os
import re
import secrets
import struct
import threading
import urllib.parse
import zlib

from . import common
from .matrix import MatrixError, quote

# ---- sticker packs: (name, title, colour, the stickers' emoji)
PACKS = [
    ("HotCherry", "Hot Cherry", (214, 40, 64), ["🍒", "😍", "🔥", "😂", "👍", "❤️"]),
    ("UtyaDuck", "Utya Duck", (244, 190, 40), ["🦆", "😀", "😢", "🎉", "👋", "😴"]),
    ("PixelCats", "Pixel Cats", (110, 120, 220), ["🐱", "😺", "😹", "😻", "🙀", "😼"]),
    ("SpaceDogs", "Space Dogs", (50, 60, 110), ["🐶", "🚀", "🌕", "⭐", "👽", "🛰️"]),
    ("MrCat", "Mr Cat", (236, 130, 50), ["😾", "😸", "🤔", "👍", "🙏", "😎"]),
]
# The user's custom emoji: a pack whose pictures stand for these emoji.
EMOJI_PACK = ("DemoEmoji", "Demo Emoji", (40, 170, 110), ["👍", "👍", "❤️", "😂", "🔥", "🎉"])
TRENDING = ["UtyaDuck", "SpaceDogs", "MrCat"]
# The animated versions of a few plain emoji (written without variation
# selectors, as the app looks them up): each a Lottie animation of its colour.
ANIMATED_EMOJI = [("👍", (250, 190, 60)), ("👋", (240, 170, 90)), ("❤", (230, 40, 70)), ("😂", (250, 200, 40)),
                  ("🔥", (250, 110, 30)), ("🎉", (120, 90, 230))]
SIDE = 256
UPLOADER = "telegrambot"  # whose uploads hold the pictures


def sticker_png(colour, index, side=SIDE):
    """A round sticker of the pack's colour with a white mark placed by its
    index, on a clear ground; the edges are smoothed."""
    r, g, b = colour
    c = (side - 1) / 2.0
    radius, mark = side * 0.47, side * 0.12
    angle = index * math.pi / 3
    mx, my = c + side * 0.22 * math.cos(angle), c + side * 0.22 * math.sin(angle)
    rows = []
    for y in range(side):
        row = bytearray(b"\x00")
        for x in range(side):
            d = math.hypot(x - c, y - c)
            alpha = min(1.0, max(0.0, radius - d + 0.5))
            white = min(1.0, max(0.0, mark - math.hypot(x - mx, y - my) + 0.5))
            shade = 1.0 - 0.35 * d / side
            row += bytes((int(r * shade + (255 - r * shade) * white), int(g * shade + (255 - g * shade) * white),
                          int(b * shade + (255 - b * shade) * white), int(255 * alpha)))
        rows.append(bytes(row))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def emoji_lottie(colour, index):
    """A disc of the colour that swells and settles while a white ring turns
    round it, over 1.5 s at 30 frames a second, packed as a TGS file (gzip
    of the Lottie document)."""
    r, g, b = (c / 255.0 for c in colour)
    ease = {"i": {"x": [0.5], "y": [0.5]}, "o": {"x": [0.5], "y": [0.5]}}

    def key(t, value):
        return dict({"t": t, "s": value}, **ease)

    def layer(ind, shapes, ks):
        return {"ddd": 0, "ind": ind, "ty": 4, "nm": f"l{ind}", "sr": 1, "ao": 0, "ip": 0, "op": 45, "st": 0, "bm": 0,
                "ks": dict({"o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "p": {"a": 0, "k": [256, 256, 0]},
                            "a": {"a": 0, "k": [0, 0, 0]}, "s": {"a": 0, "k": [100, 100, 100]}}, **ks),
                "shapes": shapes}

    disc = layer(2, [{"ty": "el", "d": 1, "s": {"a": 0, "k": [300, 300]}, "p": {"a": 0, "k": [0, 0]}, "nm": "d"},
                     {"ty": "fl", "c": {"a": 0, "k": [r, g, b, 1]}, "o": {"a": 0, "k": 100}, "r": 1, "nm": "f"}],
                 {"s": {"a": 1, "k": [key(0, [60, 60, 100]), key(15, [125, 125, 100]), key(30, [95, 95, 100]),
                                      {"t": 45, "s": [100, 100, 100]}]}})
    dot = 200 - 20 * index
    ring = layer(1, [{"ty": "el", "d": 1, "s": {"a": 0, "k": [70, 70]}, "p": {"a": 0, "k": [0, -dot]}, "nm": "e"},
                     {"ty": "el", "d": 1, "s": {"a": 0, "k": [50, 50]}, "p": {"a": 0, "k": [0, dot]}, "nm": "e2"},
                     {"ty": "fl", "c": {"a": 0, "k": [1, 1, 1, 1]}, "o": {"a": 0, "k": 100}, "r": 1, "nm": "w"}],
                 {"r": {"a": 1, "k": [key(0, [0]), {"t": 45, "s": [360]}]}})
    doc = {"v": "5.5.2", "fr": 30, "ip": 0, "op": 45, "w": 512, "h": 512, "nm": "emoji", "ddd": 0, "assets": [],
           "layers": [ring, disc]}
    return gzip.compress(json.dumps(doc, separators=(",", ":")).encode(), mtime=0)


class Media:
    """The pictures' mxc addresses, uploaded once (kept in a file beside the
    state when there is one)."""

    def __init__(self, path=None):
        self.lock = threading.Lock()
        self.path = path
        self.known = {}
        if path and os.path.exists(path):
            try:
                with open(path) as f:
                    data = json.load(f)
                if isinstance(data, dict):
                    self.known = {k: v for k, v in data.items() if isinstance(v, dict) and "mxc" in v}
            except (OSError, ValueError):
                self.known = {}

    def picture(self, fake, key, colour, index):
        with self.lock:
            if key in self.known:
                return self.known[key]
            data = sticker_png(colour, index)
            mxc = fake.portals.session(UPLOADER, "Telegram bridge bot").upload(data, key + ".png", "image/png")
            self.known[key] = {"mxc": mxc, "size": len(data)}
            if self.path:
                common.write_private(self.path, json.dumps(self.known))
            return self.known[key]

    def animation(self, fake, key, colour, index):
        with self.lock:
            if key in self.known:
                return self.known[key]
            data = emoji_lottie(colour, index)
            mxc = fake.portals.session(UPLOADER, "Telegram bridge bot").upload(data, key + ".tgs",
                                                                               "application/x-tgsticker")
            self.known[key] = {"mxc": mxc, "size": len(data)}
            if self.path:
                common.write_private(self.path, json.dumps(self.known))
            return self.known[key]


def media_of(fake):
    with fake.lock:
        if not hasattr(fake, "service_media"):
            state = fake.store.path
            fake.service_media = Media(os.path.join(os.path.dirname(state), "sticker-media.json") if state else None)
        return fake.service_media


def pack_named(name):
    wanted = name.lower() if isinstance(name, str) else ""
    for pack in PACKS + [EMOJI_PACK]:
        if pack[0].lower() == wanted:
            return pack
    return None


def pack_body(fake, pack, with_stickers=True):
    name, title, colour, emoji = pack
    media = media_of(fake)
    stickers = []
    for i, e in enumerate(emoji):
        file = media.picture(fake, f"{name}-{i}-{SIDE}", colour, i)
        stickers.append({"id": f"{name.lower()}-{i}", "mxc": file["mxc"], "mimetype": "image/png", "emoji": e,
                         "w": SIDE, "h": SIDE, "size": file["size"]})
    body = {"name": name, "title": title, "count": len(emoji),
            "thumbnail": {"mxc": stickers[0]["mxc"], "mimetype": "image/png", "w": SIDE, "h": SIDE}}
    if with_stickers:
        body["stickers"] = stickers
    return body


def name_in_link(text):
    """The pack name of a link (…/addstickers/<name>, …?set=<name>) or a bare name."""
    if not isinstance(text, str):
        return None
    url = urllib.parse.urlsplit(text.strip())
    for key, value in urllib.parse.parse_qsl(url.query):
        if key == "set":
            return value
    parts = [p for p in url.path.split("/") if p]
    return parts[-1] if parts else None


def animated_emoji_body(fake):
    media = media_of(fake)
    out = {}
    for i, (e, colour) in enumerate(ANIMATED_EMOJI):
        file = media.animation(fake, f"animated-emoji-{i}", colour, i)
        out[e] = {"id": f"animated-{i}", "mxc": file["mxc"], "mimetype": "application/x-tgsticker", "emoji": e,
                  "w": 512, "h": 512, "size": file["size"]}
    return {"pack": "AnimatedEmojies", "emoji": out}


def stickers(fake, req, route):
    if route == ["emoji"] and req.method == "GET":
        return common.reply(200, animated_emoji_body(fake))
    if route == ["catalog"] and req.method == "GET":
        return common.reply(200, {"packs": [pack_body(fake, pack_named(n), False) for n in TRENDING]})
    if len(route) == 2 and route[0] == "packs" and req.method == "GET":
        pack = pack_named(route[1])
        if pack is None:
            return common.error(404, "M_NOT_FOUND", "No such pack")
        return common.reply(200, pack_body(fake, pack))
    if route == ["packs"] and req.method == "POST":
        body = req.body if isinstance(req.body, dict) else {}
        name = body.get("name") if isinstance(body.get("name"), str) else name_in_link(body.get("link"))
        pack = pack_named(name)
        if pack is None:
            return common.error(404, "M_NOT_FOUND", "No such pack")
        return common.reply(200, pack_body(fake, pack))
    return None


# ---- own groups' invite links
TOKEN = re.compile(r"^[A-Za-z0-9_-]{22}$")


class Links:
    """token -> room, one token per room (kept in a file beside the state)."""

    def __init__(self, path=None):
        self.lock = threading.Lock()
        self.path = path
        self.rooms = {}
        if path and os.path.exists(path):
            try:
                with open(path) as f:
                    data = json.load(f)
                if isinstance(data, dict):
                    self.rooms = {t: r for t, r in data.items() if TOKEN.match(t) and isinstance(r, str)}
            except (OSError, ValueError):
                self.rooms = {}

    def _save(self):
        if self.path:
            common.write_private(self.path, json.dumps(self.rooms))

    def token_of(self, room, fresh=False):
        with self.lock:
            old = [t for t, r in self.rooms.items() if r == room]
            if old and not fresh:
                return old[0]
            for t in old:
                del self.rooms[t]
            token = secrets.token_urlsafe(16)  # 22 characters of the link alphabet
            self.rooms[token] = room
            self._save()
            return token

    def room_of(self, token):
        with self.lock:
            return self.rooms.get(token)


def links_of(fake):
    with fake.lock:
        if not hasattr(fake, "group_links"):
            state = fake.store.path
            fake.group_links = Links(os.path.join(os.path.dirname(state), "group-links.json") if state else None)
        return fake.group_links


def as_asker(fake, req, method, path):
    return fake.hs.call(method, path, token=req.token)


def creators_of(create):
    """The creators that stand above every level (room versions 12 on)."""
    content = create.get("content") if isinstance(create.get("content"), dict) else {}
    version = content.get("room_version", "1")
    if not (isinstance(version, str) and version.isdigit() and int(version) >= 12):
        return set()
    extra = content.get("additional_creators")
    return {create.get("sender")} | {u for u in extra if isinstance(u, str)} if isinstance(extra, list) else {
        create.get("sender")}


def may_link(fake, req, room):
    """The refusal unless the asker is in the room with the rights a link
    needs: to invite, and to open the room's join rule."""
    user = req.user_id
    try:
        events = as_asker(fake, req, "GET", f"/_matrix/client/v3/rooms/{quote(room)}/state")
    except MatrixError:
        return common.error(403, "M_FORBIDDEN", "You are not in that room")
    state = {(e.get("type"), e.get("state_key")): e for e in events if isinstance(e, dict)}
    member = (state.get(("m.room.member", user)) or {}).get("content") or {}
    if member.get("membership") != "join":
        return common.error(403, "M_FORBIDDEN", "You are not in that room")
    if user in creators_of(state.get(("m.room.create", "")) or {}):
        return None
    levels = (state.get(("m.room.power_levels", "")) or {}).get("content") or {}

    def level(value, default):
        return value if isinstance(value, int) and not isinstance(value, bool) else default

    users = levels.get("users") if isinstance(levels.get("users"), dict) else {}
    events = levels.get("events") if isinstance(levels.get("events"), dict) else {}
    mine = level(users.get(user), level(levels.get("users_default"), 0))
    needed = max(level(levels.get("invite"), 0),
                 level(events.get("m.room.join_rules"), level(levels.get("state_default"), 50)))
    if mine < needed:
        return common.error(403, "M_FORBIDDEN", "You may not make links for that room")
    return None


def link_answer(req, token):
    host = (req.headers.get("Host") or "").rsplit(":", 1)[0] if req.headers else ""
    host = host.strip("[]") if host.startswith("[") else host
    return common.reply(200, {"token": token, "link": f"https://{host}/j/{token}"})


def group_links(fake, req, route):
    if req.method != "POST":
        return None
    body = req.body if isinstance(req.body, dict) else None
    if body is None:
        return common.error(400, "M_NOT_JSON", "The body is not a JSON object")
    links = links_of(fake)
    if route in (["links"], ["links", "revoke"]):
        room = body.get("room_id")
        if not isinstance(room, str) or not room.startswith("!"):
            return common.error(400, "M_BAD_JSON", "room_id missing")
        refused = may_link(fake, req, room)
        if refused:
            return refused
        return link_answer(req, links.token_of(room, fresh=route == ["links", "revoke"]))
    if route == ["links", "check"]:
        token = body.get("token")
        if not isinstance(token, str) or not TOKEN.match(token):
            return common.error(400, "M_INVALID_PARAM", "Not a link")
        room = links.room_of(token)
        if room is None:
            return common.error(404, "M_NOT_FOUND", "The link does not work")
        try:
            summary = as_asker(fake, req, "GET", f"/_matrix/client/v1/room_summary/{quote(room)}")
        except MatrixError:
            return common.error(404, "M_NOT_FOUND", "The link does not work")
        joined = summary.get("membership") == "join"
        # A link lets in only while the room is open to everyone.
        if summary.get("join_rule") != "public" and not joined:
            return common.error(404, "M_NOT_FOUND", "The link does not work")
        answer = {"room_id": room, "title": summary.get("name") or "", "members": summary.get("num_joined_members", 0),
                  "joined": joined}
        if isinstance(summary.get("avatar_url"), str) and summary["avatar_url"]:
            answer["avatar"] = summary["avatar_url"]
        return common.reply(200, answer)
    return None


# ---- the GIF service's configuration
def gif_config(fake, req):
    """The demo's GIF service (gif_service.py, at the app's own GIF host
    setting): its app key and the user's customer id there, a stable name
    that does not show the Matrix id."""
    key = getattr(fake, "gif_key", "")
    if not key or req.method != "GET":
        return None
    customer = "demo-" + hashlib.sha256(req.user_id.encode()).hexdigest()[:16]
    return common.reply(200, {"enabled": True, "app_key": key, "customer_id": customer, "locale": "en"})


def handle(fake, req):
    s = req.segments
    if s == ["gifs", "config"]:
        return gif_config(fake, req)
    if s and s[0] == "stickers" and fake.portals:
        return stickers(fake, req, s[1:])
    if len(s) >= 2 and s[0] == "groups":
        return group_links(fake, req, s[1:])
    return None
