"""The Telegram bridge's own routes under "vantor" (besides double_puppet):
canned answers of the shapes the client reads. Every one of them acts for a
login of the user (the query's login_id, else the user's first login): a
user without one, or an unknown login id, gets 404 M_NOT_FOUND. A route not
listed here is missing (404 M_UNRECOGNIZED), as on a bridge without it."""
import io
import math
import re
import struct
import time
import wave
import zlib

from . import comment_media, common, story_media, telegram_bots, telegram_folders, telegram_forum, telegram_polls
from .matrix import MatrixError, quote
from .portals import number_of


def png_of_rows(w, h, raw):
    """An RGB PNG of w x h pixels whose rows (each after its filter byte) raw holds."""
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png(w, h, rgb):
    """A small picture for the media routes."""
    return png_of_rows(w, h, (b"\x00" + bytes(rgb) * w) * h)


PICTURE = png(64, 64, (40, 120, 200))
THUMB = png(16, 16, (200, 120, 40))


def media(req, data, content_type="image/png"):
    """The bytes, or the part a Range header asks for."""
    return common.ranged(data, content_type, common.byte_range(req.headers.get("Range"), len(data)))


def media_route(req, route):
    """GET stories/{peer}/{id}, its thumb, inline result thumbs, bot photos."""
    digits = re.compile(r"^-?\d{1,20}$")
    if len(route) == 3 and route[0] == "stories" and digits.match(route[1]) and route[2].isdigit():
        clip = story_media.video(route[2])
        return media(req, clip, "video/mp4") if clip else media(req, story_media.photo(route[2]))
    if len(route) == 4 and route[0] == "stories" and digits.match(route[1]) and route[3] == "thumb":
        return media(req, THUMB if not route[2].isdigit() else png(18, 32, story_rgb(int(route[2]))))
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


def made_chat_info(fake, body):
    """A chat the user made here answers as its own: its kind and title, the
    user its creator with every right; none for the other rooms."""
    if not fake.portals:
        return None
    with fake.portals.lock:
        made = next((p for p in fake.portals.made if p["room_id"] == body.get("room_id") and p.get("own")), None)
    if made is None:
        return None
    rights = {"send": True, "media": True, "polls": True, "invite": True, "change_info": True, "ban": True}
    return {"kind": "channel" if made["kind"] == "channel" else "group", "title": made["name"], "members": 1,
            "online": 1, "about": "", "role": "creator", "can": rights,
            "permissions": {"send": True, "media": True, "stickers": True, "polls": True, "links": True,
                            "invite": True, "pin": True, "change_info": True, "topics": False},
            "manage": True}


def chat_info(fake, req, body):
    return {"kind": "supergroup", "title": "Book club", "members": 3, "online": 1,
            "about": "Books we read together", "role": "member",
            "can": {"send": True, "media": True, "polls": True, "invite": True,
                    "change_info": True, "ban": True},
            "permissions": {"send": True, "media": True, "stickers": True, "polls": True, "links": True,
                            "invite": True, "pin": False, "change_info": False, "topics": False},
            "manage": True}


def chat_members(fake, req, body):
    server = fake.hs.server_name
    members = [
        {"peer": "700000001", "mxid": f"@telegram=_700000001:{server}", "name": "Mikhail Orlov", "role": "creator"},
        {"peer": "700000002", "mxid": f"@telegram=_700000002:{server}", "name": "Olga Sokolova", "role": "member"},
    ]
    offset = body.get("offset", 0) if isinstance(body.get("offset"), int) else 0
    limit = body.get("limit", 50) if isinstance(body.get("limit"), int) else 50
    return {"members": members[offset: offset + limit], "total": len(members)}


def chat_member(fake, req, body):
    # The person page's profile of one listed member.
    peer = body.get("peer") if isinstance(body.get("peer"), dict) else {}
    known = {m["peer"]: m for m in chat_members(fake, req, {})["members"]}
    member = known.get(peer.get("peer"))
    if member is None:
        return common.error(404, "M_NOT_FOUND", "Not a member of this chat")
    return {"mxid": member["mxid"], "name": member["name"]}


def chat_link(fake, req, body):
    if body.get("action") == "new":
        return {"link": f"https://t.me/+new{ms_now()}"}
    return {"link": "https://t.me/+fakebridgeinvite"}


def positive_ids(body):
    ids = body.get("ids")
    return {"ids": [i for i in ids if isinstance(i, int) and not isinstance(i, bool) and i > 0]
            if isinstance(ids, list) else []}


def bot_start(fake, req, body):
    answer = {"id": QUIZ_BOT_PEER}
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
    ("chat", "info"): (True, lambda f, r, b: (telegram_forum.chat_info(f, r, b) or made_chat_info(f, b)
                                              or chat_info(f, r, b))),
    ("chat", "members"): (True, chat_members),
    ("chat", "member"): (True, chat_member),
    ("chat", "members", "add"): (True, lambda f, r, b: {"missed": []}),
    ("chat", "members", "remove"): (True, lambda f, r, b: {}),
    ("chat", "members", "restrict"): (True, lambda f, r, b: {}),
    ("chat", "admins", "set"): (True, lambda f, r, b: {}),
    ("chat", "permissions"): (True, lambda f, r, b: {}),
    ("chat", "edit"): (True, lambda f, r, b: {}),
    ("chat", "link"): (True, chat_link),
    ("topics", "create"): (True, lambda f, r, b: (telegram_forum.create_topic(f, r, b)
                                                  or {"room": "!topic:" + f.hs.server_name})),
    ("topics", "edit"): (True, lambda f, r, b: telegram_forum.edit_topic(f, r, b) or {}),
    ("polls", "voters"): (True, lambda f, r, b: {"total": 0, "voters": []}),
    ("polls", "create"): (True, lambda f, r, b: {}),
    ("polls", "results"): (True, lambda f, r, b: {"polls": []}),
    ("posts", "counters"): (True, lambda f, r, b: {"counters": []}),
    ("links", "join"): (False, lambda f, r, b: {"requested": False}),
    ("stories", "can_send"): (False, lambda f, r, b: {"can": True, "remains": 3}),
    ("contacts",): (False, contacts),
    ("stories", "send"): (False, lambda f, r, b: posted_story(f, r, b)),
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


# ---- the bot routes: one quiz bot with keys and commands, one inline bot.
# A handler may give a Reply of its own (a refusal) instead of a body.
QUIZ_BOT_PEER = "6100000001"
INLINE_BOTS = {"pics_bot"}
QUIZ_URL = "https://example.org/quiz"


def whole(value):
    return isinstance(value, int) and not isinstance(value, bool)


def bot_callback(fake, req, body):
    if not isinstance(body.get("event_id"), str) or not whole(body.get("row")) or not whole(body.get("col")):
        return common.error(400, "M_BAD_JSON", "event_id, row and col please")
    answers = {(0, 0): {"text": "Correct!"},
               (0, 1): {"text": "Wrong answer, try again", "alert": True},
               (1, 0): {"url": QUIZ_URL}}
    answer = answers.get((body["row"], body["col"]))
    return answer if answer is not None else common.error(404, "VANTOR.NOT_A_BUTTON", "No such key")


def chat_commands(fake, req, body):
    return {"bots": [{"peer": QUIZ_BOT_PEER, "name": "Quiz Bot", "username": "quiz_bot",
                      "commands": [{"command": "start", "description": "Start a quiz"},
                                   {"command": "help", "description": "How to play"}]}]}


def bot_url_auth(fake, req, body):
    if not isinstance(body.get("event_id"), str) or not whole(body.get("row")) or not whole(body.get("col")):
        return common.error(400, "M_BAD_JSON", "event_id, row and col please")
    confirmed = body.get("confirm") is True
    if body.get("login") is False:
        return {"url": QUIZ_URL} if confirmed else common.error(400, "M_INVALID_PARAM", "Confirm the plain address")
    if confirmed:
        return {"url": QUIZ_URL + ("?auth=1&write=1" if body.get("write") is True else "?auth=1")}
    return {"ask": {"domain": "example.org", "bot": "Quiz Bot", "write": True}}


def inline_query(fake, req, body):
    bot, query = body.get("bot"), body.get("query")
    if not isinstance(bot, str) or not isinstance(query, str):
        return common.error(400, "M_BAD_JSON", "bot and query please")
    if bot.lower() == "quiz_bot":
        return common.error(400, "VANTOR.BOT_NOT_INLINE", "The bot has no inline mode")
    if bot.lower() not in INLINE_BOTS:
        return common.error(404, "VANTOR.NOT_A_BOT", "No such bot")
    start = int(body["offset"]) if isinstance(body.get("offset"), str) and body["offset"].isdigit() else 0
    results = [{"id": f"r{i}", "type": "photo", "title": f"{query or 'Picture'} {i + 1}", "thumb": True,
                "w": 320, "h": 200} for i in range(start, min(start + 3, 6))]
    answer = {"query_id": f"q-{zlib.crc32(query.encode()) & 0xFFFF}", "results": results,
              "placeholder": "Search pictures", "switch_pm": {"text": "Open Pics Bot", "param": "inline"}}
    if start + 3 < 6:
        answer["next_offset"] = str(start + 3)
    return answer


def inline_send(fake, req, body):
    if not isinstance(body.get("query_id"), str) or not isinstance(body.get("result"), str):
        return common.error(400, "M_BAD_JSON", "query_id and result please")
    if not body["query_id"].startswith("q-"):
        return common.error(404, "VANTOR.INLINE_GONE", "The query is gone")
    return {}


ROUTES.update({
    ("bots", "callback"): (True, bot_callback),
    ("chat", "commands"): (True, chat_commands),
    ("bots", "url_auth"): (True, bot_url_auth),
    ("bots", "inline", "query"): (True, inline_query),
    ("bots", "inline", "send"): (True, inline_send),
})

# ---- sticker sets and emoji groups (GET): the sets of each Telegram login,
# a second login's sharing one set (in other letter case) with the first.
STICKER_SETS = {
    "first": {"installed": [
        {"name": "HotCherry", "title": "Hot Cherry", "count": 30, "official": False},
        {"name": "UtyaDuck", "title": "Utya Duck", "count": 45, "official": True},
        {"name": "AnimatedEmojies", "title": "Animated Emoji", "count": 200, "emoji": True},
        {"name": "PixelCats", "title": "Pixel Cats", "count": 24}],
        "favorites": ["UtyaDuck"], "recent": ["MrCat", "HotCherry"], "premium": False},
    "other": {"installed": [
        {"name": "pixelcats", "title": "Pixel Cats (2)", "count": 24},
        {"name": "SpaceDogs", "title": "Space Dogs", "count": 18}],
        "favorites": ["SpaceDogs"], "recent": [], "premium": True},
}
EMOJI_GROUPS = {"groups": [
    {"icon_id": "5368324170671202286", "kind": "normal", "title": "Love", "emoticons": ["❤️", "😍", "🥰"]},
    {"icon_id": "5373141891321699086", "kind": "greeting", "title": "Hello", "emoticons": ["👋", "🤝"]},
]}


def sticker_route(fake, req, route):
    """GET sticker_sets (the login of login_id, else the first) and emoji_groups."""
    if route == ["emoji_groups"]:
        return common.reply(200, EMOJI_GROUPS)
    if route != ["sticker_sets"]:
        return None
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    if not logins or (wanted is not None and all(login["id"] != wanted for login in logins)):
        return common.error(404, "M_NOT_FOUND", "No such Telegram login")
    first = wanted is None or wanted == logins[0]["id"]
    return common.reply(200, STICKER_SETS["first" if first else "other"])


# ---- stories: the strip's people, the own stories, views and reports
STORY_PEER = 700000001


# Olga's story has a link in its caption, a link area and a place.
STORY_LINK = "https://example.org/tolm-stories"
STORY_EXTRAS = {
    31: {"caption": f"Our new place, more at {STORY_LINK}",
         "caption_html": f'Our new place, more at <a href="{STORY_LINK}">example.org/tolm-stories</a>',
         "areas": [{"kind": "link", "x": 50, "y": 78, "w": 56, "h": 8, "rotation": 0, "radius": 4,
                    "url": STORY_LINK},
                   {"kind": "venue", "x": 50, "y": 30, "w": 60, "h": 10, "rotation": -4,
                    "point": {"lat": 55.7298, "lon": 37.6011}, "title": "Gorky Park", "address": "Moscow"}]},
}


def story_rgb(story_id):
    return ((story_id * 67) % 200 + 30, (story_id * 131) % 200 + 30, (story_id * 29) % 200 + 30)


def story_of(story_id, media="photo"):
    now = int(time.time())
    story = {"id": story_id, "date": now - 600, "expire_date": now + 86400, "media": media, "public": True,
             "caption": f"Story {story_id}", "privacy": {"kind": "everyone", "users": []}}
    if media == "photo" and story_media.is_video(story_id):
        story.update(media="video", duration=3)
    story.update(STORY_EXTRAS.get(story_id, {}))
    return story


def story_peer(peer, name="Mikhail Orlov", stories=(11, 12)):
    return {"peer": peer, "name": name, "first_name": name.split(" ")[0], "username": "mikhail",
            "max_read_id": 0, "stories": [story_of(s) for s in stories]}


def strip_peers():
    """The people of the strip: the seeded groups' Mikhail and Olga."""
    return [story_peer(STORY_PEER), story_peer(700000002, "Olga Sokolova", (31, 32))]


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


def story_chat_of(fake, req, peer):
    """The login's portal room with the story's person (portal "user:<peer>"),
    or None: a story peer without one has no chat to reply into."""
    login = telegram_bots.login_of(fake, req)
    if login is None or fake.portals is None:
        return None
    try:
        rooms = telegram_folders.rooms_of(fake, login)
    except MatrixError:
        return None
    return next((room for room, portal in rooms if portal == f"user:{peer}"), None)


def with_chat(fake, req, peer):
    """The story peer with its chat room, when the login has one."""
    room = story_chat_of(fake, req, peer["peer"])
    if room is not None:
        peer["room"] = room
    return peer


def story_reply(fake, req, body):
    """A reply to a story lands in the person's chat as the user's message
    that answers it; without that chat the bridge only acknowledges it."""
    peer, story, text = body.get("peer"), body.get("story"), body.get("text")
    if not whole(peer) or peer == 0 or not whole(story) or story <= 0 or not isinstance(text, str) \
            or not text.strip():
        return common.error(400, "M_BAD_JSON", "peer, story and text please")
    room = story_chat_of(fake, req, peer)
    if room is None:
        return {}
    shown = next((p for p in strip_peers() if p["peer"] == peer), None)
    reference = {"peer": peer, "id": story, "name": shown["name"] if shown else ""}
    known = next((s for s in (shown or {}).get("stories", []) if s["id"] == story), None)
    if known:
        reference["media"] = known["media"]
    content = {"msgtype": "m.text", "body": text[:4096], "com.vantor.tg_story_reply": reference}
    poster = telegram_bots.user_poster(fake, req.user_id, telegram_bots.login_of(fake, req), room)
    telegram_bots.post(poster, room, content)
    return {}


def stories_pinned(fake, req, body):
    peer = body.get("peer") if isinstance(body.get("peer"), int) else STORY_PEER
    return {"count": 2, "pinned_to_top": [12], "peer": story_peer(peer)}


def close_friends(fake, req, body):
    peers = body.get("peers")
    ids = [p for p in peers if isinstance(p, int) and p > 0] if isinstance(peers, list) else [700000002]
    return {"peers": [{"peer": p, "name": f"Friend {p}"} for p in ids]}


# ---- stories posted in this run, per login: stories/send keeps them and
# stories/self lists them after the fixture's own story. A request without
# login_id is the user's first login's, as on the bridge.
def posted_stories(fake, req):
    now = int(time.time())
    kept = area_state(fake, "posted_stories").setdefault(telegram_bots.login_of(fake, req) or "", [])
    return [story for story in kept if story["expire_date"] > now]


def posted_story(fake, req, body):
    media, kind, privacy = body.get("media"), body.get("kind"), body.get("privacy")
    if not isinstance(media, str) or not media.startswith("mxc://") or kind not in ("photo", "video") \
            or not isinstance(privacy, dict) or privacy.get("kind") not in (
                "everyone", "contacts", "close_friends", "selected"):
        return common.error(400, "M_BAD_JSON", "Not a story")
    users = privacy.get("users")
    if not isinstance(users, list) or not all(isinstance(u, int) and u > 0 for u in users):
        return common.error(400, "M_BAD_JSON", "Not a story")
    period = body.get("period") if isinstance(body.get("period"), int) and body.get("period") > 0 else 86400
    kept = area_state(fake, "posted_stories").setdefault(telegram_bots.login_of(fake, req) or "", [])
    story_id = 100 + len(kept)
    now = int(time.time())
    story = {"id": story_id, "date": now, "expire_date": now + period, "media": kind, "public": True,
             "privacy": {"kind": privacy["kind"], "users": users}, "pinned": bool(body.get("pinned")),
             "noforwards": bool(body.get("noforwards"))}
    caption = body.get("caption")
    if isinstance(caption, str) and caption:
        story["caption"] = caption[:200]
    kept.append(story)
    return {"id": story_id}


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
    ("stories", "reply"): (False, story_reply),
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
        answer = {"peers": [with_chat(fake, req, p) for p in strip_peers()]}
    elif route == ["stories", "self"]:
        answer = {"peer": story_peer(own_peer(req), "Me", (5,))}
        answer["peer"]["stories"] += posted_stories(fake, req)
    elif len(route) == 2 and digits.match(route[1]):
        answer = with_chat(fake, req, story_peer(int(route[1])))
    elif len(route) == 4 and digits.match(route[1]) and route[2].isdigit() and route[3] == "info":
        answer = with_chat(fake, req, story_peer(int(route[1]), stories=(int(route[2]),)))
    else:
        return None
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    if not logins or (wanted is not None and all(login["id"] != wanted for login in logins)):
        return common.error(404, "M_NOT_FOUND", "No such Telegram login")
    return common.reply(200, answer)


# ---- chats, links, polls, post counters, comments and export: the shapes
# their readers take. Errors come through the control API's injections.
def login_refusal(fake, req):
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    if not logins or (wanted is not None and all(login["id"] != wanted for login in logins)):
        return common.error(404, "M_NOT_FOUND", "No such Telegram login")
    return None


def area_state(fake, name):
    """State of these routes kept on the fake, per name."""
    if not hasattr(fake, "tg_area_state"):
        fake.tg_area_state = {}
    return fake.tg_area_state.setdefault(name, {})


def ghost(fake, peer):
    return f"@telegram=_{peer}:{fake.hs.server_name}"


def link_check(fake, req, body):
    link = body.get("link") if isinstance(body.get("link"), str) else ""
    if "bot" in link.lower():
        answer = {"kind": "bot", "title": "Demo bot", "peer": "6100000001", "bot": {"started": False}}
        m = re.search(r"[?&]start=([A-Za-z0-9_-]{1,64})$", link)
        if m:
            answer["start"] = m.group(1)
        return answer
    return {"kind": "supergroup", "title": "Book club", "about": "Books we read together", "members": 3,
            "joined": False, "request": False}


def link_join(fake, req, body):
    return {"id": "-1001000000002", "requested": False}


def telegram_person(fake, req):
    """The user's own Telegram person: the login's peer and name, shown
    under the user's Matrix id (the bridge's double puppet)."""
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    login = next((lg for lg in logins if lg["id"] == wanted), logins[0] if logins else None) if logins else None
    peer = login["id"] if login and str(login["id"]).isdigit() else str(own_peer(req))
    return {"peer": peer, "name": (login or {}).get("name") or req.user_id, "mxid": req.user_id}


def poll_voters(fake, req, body):
    option = body.get("option") if isinstance(body.get("option"), str) else "1"
    event_id = body.get("event_id") if isinstance(body.get("event_id"), str) else ""
    voters = None
    if event_id and telegram_polls.learn(poll_session(fake), body.get("room_id"), event_id) is not None:
        voters = telegram_polls.voters(event_id, option, lambda peer: ghost(fake, peer))
    if voters is None:
        voters = [{"peer": "700000001", "option": option, "name": "Mikhail Orlov", "mxid": ghost(fake, "700000001")},
                  {"peer": "700000002", "option": option, "name": "Olga Sokolova", "mxid": ghost(fake, "700000002")}]
    offset = int(body["offset"]) if isinstance(body.get("offset"), str) and body["offset"].isdigit() else 0
    limit = body["limit"] if isinstance(body.get("limit"), int) and body["limit"] > 0 else 50
    page = voters[offset:offset + limit]
    answer = {"voters": page, "total": len(voters)}
    if offset + limit < len(voters):
        answer["next_offset"] = str(offset + limit)
    return answer


def poll_of(fake, req, event_id):
    votes = area_state(fake, "votes").get((req.user_id, event_id), [])
    answers = [{"option": "1", "voters": 2 + (1 if "1" in votes else 0), "chosen": "1" in votes},
               {"option": "2", "voters": 1 + (1 if "2" in votes else 0), "chosen": "2" in votes}]
    return {"event_id": event_id, "total": sum(a["voters"] for a in answers), "answers": answers,
            "recent": [{"name": "Mikhail Orlov"}]}


def poll_session(fake):
    """The bridge bot's session, which reads the polls posted in its rooms."""
    portals = getattr(fake, "portals", None)
    return portals.session("telegrambot") if portals else None


def poll_results(fake, req, body):
    ids = body.get("event_ids") if isinstance(body.get("event_ids"), list) else []
    ids = [e for e in ids[:20] if isinstance(e, str) and e]
    for e in ids:
        telegram_polls.learn(poll_session(fake), body.get("room_id"), e)
    return {"polls": [telegram_polls.results(req.user_id, e, lambda e: poll_of(fake, req, e)) for e in ids]}


def poll_vote(fake, req, body):
    options = body.get("options") if isinstance(body.get("options"), list) else None
    event_id = body.get("event_id")
    if options is None or not isinstance(event_id, str) or not event_id:
        return common.error(400, "M_BAD_JSON", "event_id and options please")
    if not all(isinstance(o, str) for o in options):
        return common.error(400, "VANTOR.POLL_OPTIONS", "No such option")
    if telegram_polls.learn(poll_session(fake), body.get("room_id"), event_id) is not None:
        refused = telegram_polls.vote(req.user_id, event_id, options, telegram_person(fake, req))
        if refused:
            return common.error(*refused)
        return telegram_polls.results(req.user_id, event_id, lambda e: poll_of(fake, req, e))
    if any(o not in ("1", "2") for o in options):
        return common.error(400, "VANTOR.POLL_OPTIONS", "No such option")
    area_state(fake, "votes")[(req.user_id, event_id)] = list(options)
    return poll_of(fake, req, event_id)


def poll_create(fake, req, body):
    """Posts the poll in the room as the user's own message (the user's
    session of the portals), as the bridge does once Telegram took it, and
    remembers it; without portals only the answer comes back."""
    question = body.get("question").strip() if isinstance(body.get("question"), str) else ""
    answers = [a.strip() for a in body.get("answers", []) if isinstance(a, str) and a.strip()] \
        if isinstance(body.get("answers"), list) else []
    if not question or not 2 <= len(answers) <= 12:
        return common.error(400, "M_BAD_JSON", "question and 2 to 12 answers please")
    quiz = body.get("quiz") is True
    correct = body.get("correct") if isinstance(body.get("correct"), int) else None
    if quiz and (correct is None or not 0 <= correct < len(answers)):
        return common.error(400, "M_BAD_JSON", "a quiz needs its correct answer")
    portals = getattr(fake, "portals", None)
    user = portals.user_session("telegram", req.user_id) if portals and fake.portals_on else None
    if user is None:
        return {}
    posted = telegram_polls.content(f"p{ms_now()}", question, answers, multiple=body.get("multiple") is True,
                                    quiz=quiz, public=body.get("anonymous") is False)
    if isinstance(body.get("reply_to"), str) and body["reply_to"]:
        posted["m.relates_to"] = {"m.in_reply_to": {"event_id": body["reply_to"]}}
    try:
        event_id = user.send(body["room_id"], posted)
    except MatrixError:
        return {}  # a room the home server does not have: nothing to post in
    solution = body.get("solution") if isinstance(body.get("solution"), str) else None
    telegram_polls.remember(event_id, posted, correct=str(correct) if quiz else None, solution=solution,
                            others=False)
    return {"event_id": event_id}


def post_counters(fake, req, body):
    ids = body.get("event_ids") if isinstance(body.get("event_ids"), list) else []
    posts = []
    for i, e in enumerate(x for x in ids[:50] if isinstance(x, str) and x):
        thread = comment_thread(fake, {"room_id": body["room_id"], "event_id": e})
        posts.append({"event_id": e, "views": 120 + i, "forwards": i, "comments": len(thread),
                      "recent": [{"name": "Mikhail Orlov"}, {"name": "Olga Sokolova"}]})
    return {"posts": posts}


def comment_thread(fake, body):
    key = (body.get("room_id"), body.get("event_id"))
    threads = area_state(fake, "comments")
    if key not in threads:
        # Written just after the demo's posts, which are seeded at the start.
        now = int(time.time())
        threads[key] = [
            {"id": 1, "sender": {"id": "700000001", "name": "Mikhail Orlov"}, "text": "First!", "date": now - 120},
            {"id": 2, "sender": {"id": "700000002", "name": "Olga Sokolova"}, "text": "Good post", "date": now - 60,
             "reply_to": 1},
        ]
        voice = photo = None
        if post_text(fake, key[0], key[1]) == VOICE_POST:
            voice = seeded_media(fake, "voice", comment_voice_wav, "voice.wav", "audio/wav", duration=2)
        if voice:
            threads[key].append({"id": 3, "sender": {"id": "700000001", "name": "Mikhail Orlov"}, "text": "",
                                 "date": now - 30, "media": voice})
            photo = seeded_media(fake, "photo", comment_photo_png, "photo.png", "image/png", w=240, h=160)
        if photo:
            threads[key].append({"id": 4, "sender": {"id": "700000002", "name": "Olga Sokolova"}, "text": "",
                                 "date": now - 20, "media": photo})
    return threads[key]


def comment_photo_png(w=240, h=160):
    """A small gradient picture: the seeded photo comment's."""
    rows = b"".join(b"\x00" + b"".join(bytes([60, (x * 255) // w, (y * 255) // h]) for x in range(w))
                    for y in range(h))
    return png_of_rows(w, h, rows)


def seeded_media(fake, kind, make, name, mime, **sizes):
    """A seeded comment's media of that kind, uploaded once; none when the
    home server takes no upload."""
    held = area_state(fake, "comment_" + kind)
    if "media" not in held:
        try:
            mxc = fake.portals.session("telegrambot", "Telegram bridge bot").upload(make(), name, mime)
        except (MatrixError, OSError, KeyError, AttributeError):
            return None
        held["media"] = {"kind": kind, "mxc": mxc, "name": name, "mime": mime, **sizes}
    return dict(held["media"])


# The post whose discussion holds a voice comment (the demo's second post).
VOICE_POST = "Tell us what to build next in the comments below."


def post_text(fake, room, event):
    """The post's text as the bridge bot reads it; empty when unreadable."""
    if not isinstance(room, str) or not isinstance(event, str):
        return ""
    try:
        got = fake.portals.session("telegrambot", "Telegram bridge bot").call(
            "GET", "/_matrix/client/v3/rooms/" + quote(room) + "/event/" + quote(event))
    except (MatrixError, OSError, KeyError, AttributeError):
        return ""
    body = (got.get("content") or {}).get("body") if isinstance(got, dict) else None
    return body if isinstance(body, str) else ""


def comment_voice_wav(seconds=2, rate=8000):
    """A short tone as a WAV file: the seeded voice comment's sound."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(seconds * rate)))
    return out.getvalue()


COMMENTS_PAGE = 20  # comments a page holds, as the bridge pages them


def comments_list(fake, req, body):
    """A page of the post's comments: the newest before "before" (the newest
    of all without a cursor), or the oldest after "after"."""
    if not isinstance(body.get("event_id"), str):
        return common.error(400, "M_BAD_JSON", "event_id missing")
    thread = comment_thread(fake, body)
    after = body.get("after") if isinstance(body.get("after"), int) else None
    before = body.get("before") if isinstance(body.get("before"), int) else None
    shown = [c for c in thread if (before is None or c["id"] < before) and (after is None or c["id"] > after)]
    more_before = False
    if after is None and len(shown) > COMMENTS_PAGE:
        more_before = True
        shown = shown[-COMMENTS_PAGE:]
    elif after is not None:
        shown = shown[:COMMENTS_PAGE]
    return {"group": {"id": "-1002000000001", "can_send": True}, "comments": shown, "total": len(thread),
            "read_max_id": area_state(fake, "comments_read").get((body.get("room_id"), body["event_id"]), 0),
            "more_before": more_before}


def comments_read(fake, req, body):
    if isinstance(body.get("max_id"), int) and isinstance(body.get("event_id"), str):
        key = (body.get("room_id"), body["event_id"])
        marks = area_state(fake, "comments_read")
        marks[key] = max(marks.get(key, 0), body["max_id"])
    return {}


def comments_send(fake, req, body):
    if not isinstance(body.get("event_id"), str):
        return common.error(400, "M_BAD_JSON", "event_id missing")
    media = None
    if body.get("media") is not None:
        media, refused = comment_media.comment_media(body["media"])
        if refused:
            return common.error(400, "M_BAD_JSON", refused)
    text = body.get("text")
    if media is None and not isinstance(text, str):
        return common.error(400, "M_BAD_JSON", "text or media please")
    thread = comment_thread(fake, body)
    comment = {"id": max(c["id"] for c in thread) + 1, "sender": {"id": req.user_id, "name": "You"},
               "text": text if isinstance(text, str) else "", "date": int(time.time()), "mine": True}
    if isinstance(body.get("reply_to"), int):
        comment["reply_to"] = body["reply_to"]
    if media is not None:
        comment["media"] = media
    thread.append(comment)
    return {"comment": comment}


def comments_react(fake, req, body):
    """The user's one reaction on a comment, kept on it (key null takes it back)."""
    key = body.get("key")
    if not isinstance(body.get("comment"), int):
        return common.error(400, "M_BAD_JSON", "comment missing")
    comment = next((c for c in comment_thread(fake, body) if c["id"] == body["comment"]), None)
    if comment is None:  # not "no route": the client would stop reacting at all
        return common.error(400, "M_INVALID_PARAM", "No such comment")
    others = [r for r in comment.get("reactions", []) if not r.get("mine")]
    if isinstance(key, str) and key:
        others.append({"key": key, "count": 1, "mine": True})
    comment["reactions"] = others
    return {"reactions": others}


def chat_create(fake, req, body):
    """Makes the new group or channel a portal of the login, as the bridge does
    once Telegram made the chat; the answer names the chat's Telegram id.
    Without portals (a bare fake) only the id comes back."""
    title = body.get("title").strip() if isinstance(body.get("title"), str) else ""
    if not title:
        return common.error(400, "M_BAD_JSON", "title missing")
    channel = body.get("kind") == "channel"
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    login = next(login for login in logins if wanted is None or login["id"] == wanted)
    index = f"new/{ms_now()}"
    chat = str(1000000000 + number_of(f"telegram/{login['id']}/{index}/chat", 9))
    if fake.portals_on:
        made = ("channel" if channel else "group", "channel:{c}" if channel else "chat:{c}", title[:128], [], [], True)
        device = fake.store.account("telegram", req.user_id).device_token
        fake.portals.make("telegram", req.user_id, login["id"], device, chats=[(index, made)])
    return {"id": ("-100" if channel else "-") + chat, "missed": []}


ROUTES.update({
    ("links", "check"): (False, link_check),
    ("links", "join"): (False, link_join),
    ("chats", "create"): (False, chat_create),
    ("polls", "voters"): (True, poll_voters),
    ("polls", "results"): (True, poll_results),
    ("polls", "vote"): (True, poll_vote),
    ("polls", "create"): (True, poll_create),
    ("posts", "counters"): (True, post_counters),
    ("comments", "list"): (True, comments_list),
    ("comments", "send"): (True, comments_send),
    ("comments", "react"): (True, comments_react),
    ("comments", "read"): (True, comments_read),
})


def export_route(fake, req):
    """vantor/export: POST {room_id} starts one per login, GET reads it (each read moves it on; the third is
    done), DELETE stops it. A start while one runs is 409."""
    refused = login_refusal(fake, req)
    if refused:
        return refused
    exports = area_state(fake, "exports")
    key = (req.user_id, req.arg("login_id"))
    current = exports.get(key)
    if req.method == "POST":
        if not needs_room(req.body):
            return common.error(400, "M_BAD_JSON", "room_id missing")
        if current and current["state"] == "running":
            return common.error(409, "VANTOR.EXPORT_BUSY", "Another export is still running")
        current = {"state": "running", "name": "Telegram export", "messages": 0, "files": 0, "bytes": 0,
                   "skipped": 0, "reads": 0}
        exports[key] = current
    elif req.method == "DELETE":
        if current and current["state"] == "running":
            current["state"] = "stopped"
    elif req.method == "GET" and current and current["state"] == "running":
        current["reads"] += 1
        current["messages"] += 40
        current["files"] += 2
        current["bytes"] += 65536
        if current["reads"] >= 3:
            current["state"] = "done"
    if not current:
        return common.reply(200, {"state": "none"})
    return common.reply(200, {k: v for k, v in current.items() if k != "reads"})


def handle(fake, req, route):
    folders = telegram_folders.handle(fake, req, route)
    if folders is not None:
        return folders
    if route == ["export"] and req.method in ("POST", "GET", "DELETE"):
        return export_route(fake, req)
    if req.method == "GET":
        return (telegram_bots.picture_route(fake, req, route) or sticker_route(fake, req, route)
                or story_get(fake, req, route) or media_route(req, route))
    key = tuple(route)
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
    played = telegram_bots.handle(fake, req, key, body)  # the demo's bot, and bot routes in the bridge's rooms
    if played is not None:
        return played
    result = answer(fake, req, body)
    from .server import Reply
    # A handler may refuse a body it cannot read.
    return result if isinstance(result, Reply) else common.reply(200, result)
