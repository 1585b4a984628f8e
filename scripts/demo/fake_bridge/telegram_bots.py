"""The demo's Telegram bot, "Vantor Demo Bot" (@vantor_demo_bot), as the
bridge plays it: its chat is a direct portal (portal id "user:<peer>") made
by the bridge's bot, where the bot's ghost writes messages with keyboards
(com.vantor.tg_markup), edits them when a key asks it to, answers commands
sent as text, and serves inline results in any chat of the login.

The bot routes reach this module for rooms of the bridge (rooms whose
m.bridge state the bridge's bot reads); a room of the bridge that is not a
chat of the asking login is 404 VANTOR.NOT_A_CHAT. Rooms the bridge does not
know keep the canned answers of telegram_routes.py. Keys are checked against
the message's current keyboard (its latest edit): the event must be the
bot's, in that room, with a key at row and col of the kind the route
serves."""
import re
import secrets
import struct
import threading
import time
import zlib

from . import common
from .matrix import MatrixError, quote

PEER = "6100000042"
USERNAME = "vantor_demo_bot"
NAME = "Vantor Demo Bot"
PORTAL_ID = f"user:{PEER}"
GHOST = f"telegram=_{PEER}"
BRIDGE_BOT = "telegrambot"
DESCRIPTION = ("A demo bot of the Vantor chat host: keys under messages, a reply keyboard, commands, a login key "
               "and inline results, all on your own machine.")
COMMANDS = [
    {"command": "start", "description": "Start over"},
    {"command": "help", "description": "What the bot can do"},
    {"command": "menu", "description": "Show the reply keyboard"},
    {"command": "settings", "description": "The bot's settings"},
]
SITE = "https://example.org"
LOGIN_URL = SITE + "/login"
COPY_TEXT = "VANTOR-DEMO-2026"
ALERT = "This is an alert from the demo bot."
IGNORED = "A key the bot ignores"
COUNTER = re.compile(r"^Pressed (\d{1,9}) times?$")
COUNTED = re.compile(r"\n\nThe first key was pressed \d+ times?\.$")
START_PARAM = re.compile(r"^[A-Za-z0-9_-]{1,64}$")
EVENT_ID = re.compile(r"^\$[^\s/]{1,255}$")
COLOURS = [("Red", (220, 60, 60)), ("Orange", (240, 150, 40)), ("Yellow", (240, 210, 60)),
           ("Green", (70, 170, 90)), ("Blue", (60, 120, 220)), ("Violet", (140, 80, 200))]
PAGE = 3
MAX_QUERIES = 500
QUERY_LIMIT = 256


def png(w, h, rgb):
    row = b"\x00" + bytes(rgb) * w
    raw = row * h

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


BOT_PICTURE = png(96, 96, (36, 160, 150))


# ---- what the bot writes

def pressed(count):
    return f"Pressed {count} time" + ("" if count == 1 else "s")


def welcome_markup(count=0):
    return {"inline": True, "rows": [
        [{"text": pressed(count), "kind": "callback"}, {"text": "Show an alert", "kind": "callback"}],
        [{"text": "Open example.org", "kind": "url", "url": SITE},
         {"text": "Log in to example.org", "kind": "login", "url": LOGIN_URL}],
        [{"text": "Copy the code", "kind": "copy", "copy_text": COPY_TEXT},
         {"text": "Search colours here", "kind": "switch_inline", "query": "", "same_peer": True}],
        [{"text": "Open the web app", "kind": "web_app", "url": SITE + "/app"},
         {"text": IGNORED, "kind": "callback"}],
    ]}


def welcome_content(param=None):
    body = (f"Hi! I am the {NAME}. Press the keys below, send /help for my commands, or type "
            f"@{USERNAME} and a colour in any Telegram chat.")
    if param:
        body += f"\n\nYou came with the start parameter \u201c{param}\u201d."
    return {"msgtype": "m.text", "body": body, "com.vantor.tg_markup": welcome_markup()}


# The reply keyboard: more rows than fit under the composer, a contact request first.
MENU_ROWS = [
    [{"text": "Share my phone", "kind": "request_contact"}],
    [{"text": "/help", "kind": "text"}, {"text": "/settings", "kind": "text"}],
    [{"text": "Weather", "kind": "text"}, {"text": "News", "kind": "text"}],
    [{"text": "Tell me a joke", "kind": "text"}],
    [{"text": "Red", "kind": "text"}, {"text": "Orange", "kind": "text"}, {"text": "Yellow", "kind": "text"}],
    [{"text": "Green", "kind": "text"}, {"text": "Blue", "kind": "text"}, {"text": "Violet", "kind": "text"}],
    [{"text": "Monday", "kind": "text"}, {"text": "Tuesday", "kind": "text"}],
    [{"text": "Wednesday", "kind": "text"}, {"text": "Thursday", "kind": "text"}],
    [{"text": "Friday", "kind": "text"}, {"text": "Saturday", "kind": "text"}, {"text": "Sunday", "kind": "text"}],
    [{"text": "Tea", "kind": "text"}, {"text": "Coffee", "kind": "text"}],
    [{"text": "Hide the keyboard", "kind": "text"}],
    [{"text": "The last row", "kind": "text"}],
]


def menu_content():
    return {"msgtype": "m.text", "body": "Here is my menu: pick a key below.",
            "com.vantor.tg_markup": {"inline": False, "one_time": False, "placeholder": "Pick a key below",
                                     "rows": MENU_ROWS}}


def settings_content():
    """A keyboard for one answer only."""
    return {"msgtype": "m.text", "body": SETTINGS,
            "com.vantor.tg_markup": {"inline": False, "one_time": True, "placeholder": "Language",
                                     "rows": [[{"text": "English", "kind": "text"},
                                               {"text": "\u0420\u0443\u0441\u0441\u043a\u0438\u0439", "kind": "text"}],
                                              [{"text": "Back to the menu", "kind": "text"}]]}}


HELP = ("My commands:\n/start \u2013 start over\n/help \u2013 this list\n/menu \u2013 the reply keyboard\n"
        f"/settings \u2013 the bot's settings\n\nInline: type @{USERNAME} and a colour in any chat.")
SETTINGS = "Choose my language: the keyboard goes away once you pick."
FALLBACK = "I know /start, /help, /menu and /settings; the keys of my menu work too."
ANSWERS = {
    "weather": "Sunny and 21 \u00b0C in the demo town.",
    "news": "No news is good news.",
    "tell me a joke": "Why do bots never get lost? They always follow the keys.",
    "tea": "Tea it is: green or black?",
    "coffee": "Coffee it is: one espresso coming up.",
}


def answer_of(text):
    """What the bot says to a text: a message content."""
    words = text.strip()
    command = words.split()[0].lower() if words.startswith("/") and words.split() else None
    if command:
        command = command.split("@", 1)[0]
        if command == "/start":
            rest = words.split(None, 1)[1].strip() if len(words.split(None, 1)) > 1 else None
            return welcome_content(rest if rest and START_PARAM.match(rest) else None)
        if command == "/help":
            return plain(HELP)
        if command == "/menu":
            return menu_content()
        if command == "/settings":
            return settings_content()
        return plain(FALLBACK)
    key = words.lower()
    if key in ANSWERS:
        return plain(ANSWERS[key])
    if any(key == name.lower() for name, _ in COLOURS):
        return plain(f"{words.capitalize()} is a fine colour.")
    days = ("monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday")
    if key in days:
        return plain(f"{words.capitalize()}: nothing planned yet.")
    if key == "the last row":
        return plain(f"You scrolled down to \u201c{words}\u201d.")
    if key == "hide the keyboard":
        return dict(plain("The keyboard is gone; /menu brings it back."),
                    **{"com.vantor.tg_markup": {"inline": False, "remove": True}})
    if key in ("english", "\u0440\u0443\u0441\u0441\u043a\u0438\u0439"):
        return plain(f"Language: {words}. (The demo bot speaks English all the same.)")
    if key == "back to the menu":
        return menu_content()
    return plain(FALLBACK)


def plain(text):
    return {"msgtype": "m.text", "body": text}


# ---- what the bot keeps

class BotState:
    def __init__(self):
        self.lock = threading.Lock()
        self.portals = {}     # room id -> (portal id, receiver)
        self.chats = {}       # (user id, login id) -> the bot chat's room
        self.blocked = set()  # rooms whose bot the user blocked
        self.unstarted = set()  # rooms opened but not started
        self.contents = {}    # (room, event) -> the content after the bot's latest edit
        self.queries = {}     # query id -> {user, login, results}
        self.handled = set()  # events the bridge posted itself (the follower leaves them)
        self.making = threading.Lock()
        self.editing = threading.Lock()
        self.follower = None


def state_of(fake):
    with fake.lock:
        if not hasattr(fake, "tg_bot_state"):
            fake.tg_bot_state = BotState()
        return fake.tg_bot_state


def session(fake, localpart, name=None):
    return fake.portals.session(localpart, name) if fake.portals else None


def portal_of(fake, room_id):
    """(portal id, receiver) of a room of the bridge, else None."""
    state = state_of(fake)
    with state.lock:
        if room_id in state.portals:
            return state.portals[room_id]
    bot = session(fake, BRIDGE_BOT, "Telegram bridge bot")
    if bot is None or not isinstance(room_id, str) or not room_id.startswith("!"):
        return None
    try:
        content = bot.read_state(room_id, "m.bridge", "telegram")
    except MatrixError:
        return None
    channel = content.get("channel") if isinstance(content, dict) else None
    portal_id = channel.get("id") if isinstance(channel, dict) else None
    if not isinstance(portal_id, str):
        return None
    known = (portal_id, channel.get("fi.mau.receiver") or "")
    with state.lock:
        state.portals[room_id] = known
    return known


def member_of(fake, room, user_id):
    """Whether the user is in the room or invited to it now (as the bridge's
    bot sees it): a chat the user left is no longer theirs."""
    bot = session(fake, BRIDGE_BOT, "Telegram bridge bot")
    try:
        member = bot.read_state(room, "m.room.member", user_id)
    except MatrixError:
        return False
    return isinstance(member, dict) and member.get("membership") in ("join", "invite")


def login_of(fake, req):
    wanted = req.arg("login_id")
    if wanted is not None:
        return wanted
    logins = fake.store.logins_in_order("telegram", req.user_id)
    return logins[0]["id"] if logins else None


def not_a_chat():
    return common.error(404, "VANTOR.NOT_A_CHAT", "Not a Telegram chat of this login")


def not_a_bot():
    return common.error(404, "VANTOR.NOT_A_BOT", "No such bot")


def refused(tg_error, text):
    return common.error(400, "VANTOR.TG_REFUSED", text, tg_error=tg_error)


def bot_named(name):
    return isinstance(name, str) and name.lstrip("@").lower() == USERNAME


# ---- the bot's chat

def make_bot_chat(bot, ghost, user_id, login_id, user=None):
    """Makes the login's chat with the bot: a direct portal of the bridge's
    bot, the bot's ghost joined, the user invited (and joined through user,
    a session of theirs, when given). Answers the room id."""
    picture = bot.upload(BOT_PICTURE, "vantor_demo_bot.png", "image/png")
    try:
        ghost.call("PUT", f"/_matrix/client/v3/profile/{quote(ghost.user_id)}/avatar_url", {"avatar_url": picture})
    except MatrixError:
        pass  # the chat goes on without the bot's face
    content = {"bridgebot": bot.user_id, "creator": bot.user_id,
               "protocol": {"id": "telegram", "displayname": "Telegram"},
               "channel": {"id": PORTAL_ID, "displayname": NAME, "fi.mau.receiver": login_id},
               "com.beeper.room_type": "dm"}
    room = bot.create(preset="private_chat", name=NAME, invite=[user_id, ghost.user_id],
                      initial_state=[{"type": "m.bridge", "state_key": "telegram", "content": content},
                                     {"type": "m.room.avatar", "state_key": "", "content": {"url": picture}}],
                      power_level_content_override={"users": {user_id: 50, ghost.user_id: 50}})
    ghost.join(room)
    if user is not None:
        try:
            user.join(room)
        except MatrixError:
            pass  # the invitation stays for the user to take
    return room


def user_poster(fake, user_id, login_id, room):
    """Who posts the user's own messages: the bridge's device of the user,
    else (the demo) a session of the user, else the user's ghost."""
    user = fake.portals.user_session("telegram", user_id)
    if user is not None:
        return user
    puppet = session(fake, f"telegram=_{login_id}")
    bot = session(fake, BRIDGE_BOT, "Telegram bridge bot")
    try:
        bot.call("POST", f"/_matrix/client/v3/rooms/{quote(room)}/invite", {"user_id": puppet.user_id})
    except MatrixError:
        pass  # already in the room or invited
    puppet.join(room)
    return puppet


def post(sender, room, content):
    """Sends as any session (also one known only by its token)."""
    path = f"/_matrix/client/v3/rooms/{quote(room)}/send/m.room.message/fbb{time.time_ns()}{secrets.token_hex(3)}"
    return sender.hs.call("PUT", path, content, token=sender.token)["event_id"]


def bot_chat_of(fake, user_id, login_id):
    """The login's chat with the bot, or None: the bot's ghost's rooms whose
    portal is the bot's and whose receiver is the login."""
    state = state_of(fake)
    with state.lock:
        known = state.chats.get((user_id, login_id))
    if known:
        return known
    ghost = session(fake, GHOST, NAME)
    try:
        rooms = ghost.call("GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", [])
    except MatrixError:
        return None
    for room in rooms:
        if portal_of(fake, room) == (PORTAL_ID, login_id) and member_of(fake, room, user_id):
            with state.lock:
                state.chats[(user_id, login_id)] = room
            return room
    return None


def open_chat(fake, req, login_id):
    """The login's bot chat, made (not started) when there is none."""
    state = state_of(fake)
    with state.making:
        room = bot_chat_of(fake, req.user_id, login_id)
        if room is None:
            bot = session(fake, BRIDGE_BOT, "Telegram bridge bot")
            ghost = session(fake, GHOST, NAME)
            room = make_bot_chat(bot, ghost, req.user_id, login_id, fake.portals.user_session("telegram", req.user_id))
            with state.lock:
                state.portals[room] = (PORTAL_ID, login_id)
                state.chats[(req.user_id, login_id)] = room
                state.unstarted.add(room)
    follower(fake).ensure()
    return room


def start_chat(fake, req, login_id, room, param):
    """Sends the bot /start as the user; the bot answers with its welcome."""
    state = state_of(fake)
    user = user_poster(fake, req.user_id, login_id, room)
    command = post(user, room, plain("/start" + (f" {param}" if param else "")))
    with state.lock:
        state.handled.add(command)
        state.unstarted.discard(room)
        state.blocked.discard(room)  # starting a blocked bot unblocks it
    post(session(fake, GHOST, NAME), room, welcome_content(param))
    return common.reply(200, {"id": PEER, "room": room})


# ---- the keys

def current_content(fake, room, event_id):
    """The event's sender and its shown content (its latest edit's), or None."""
    state = state_of(fake)
    bot = session(fake, BRIDGE_BOT, "Telegram bridge bot")
    try:
        event = bot.call("GET", f"/_matrix/client/v3/rooms/{quote(room)}/event/{quote(event_id)}")
    except MatrixError:
        return None
    if not isinstance(event, dict) or event.get("type") != "m.room.message" or event.get("room_id", room) != room:
        return None
    with state.lock:
        edited = state.contents.get((room, event_id))
    if edited is None:
        edited = latest_edit(bot, room, event)
    return event.get("sender"), edited if edited is not None else event.get("content") or {}


def latest_edit(bot, room, event):
    relations = ((event.get("unsigned") or {}).get("m.relations") or {}).get("m.replace")
    edit_id = relations.get("event_id") if isinstance(relations, dict) else None
    if not isinstance(edit_id, str):
        return None
    try:
        edit = bot.call("GET", f"/_matrix/client/v3/rooms/{quote(room)}/event/{quote(edit_id)}")
    except MatrixError:
        return None
    new = (edit.get("content") or {}).get("m.new_content") if isinstance(edit, dict) else None
    return new if isinstance(new, dict) else None


def pressed_key(fake, room, body):
    """The key a press names, as (event id, shown content, key), or the refusal."""
    event_id, row, col = body.get("event_id"), body.get("row"), body.get("col")
    whole = all(isinstance(v, int) and not isinstance(v, bool) for v in (row, col))
    if not isinstance(event_id, str) or not EVENT_ID.match(event_id) or not whole:
        return None, common.error(400, "M_BAD_JSON", "event_id, row and col please")
    found = current_content(fake, room, event_id)
    ghost = f"@{GHOST}:{fake.hs.server_name}"
    if found is None or found[0] != ghost:
        return None, common.error(404, "VANTOR.NOT_A_BUTTON", "No such key")
    content = found[1]
    markup = content.get("com.vantor.tg_markup")
    rows = markup.get("rows") if isinstance(markup, dict) and markup.get("inline") is True else None
    if not isinstance(rows, list) or not 0 <= row < len(rows) or not isinstance(rows[row], list) \
            or not 0 <= col < len(rows[row]) or not isinstance(rows[row][col], dict):
        return None, common.error(404, "VANTOR.NOT_A_BUTTON", "No such key")
    return (event_id, content, rows[row][col]), None


def callback(fake, req, room, body):
    found, refusal = pressed_key(fake, room, body)
    if refusal:
        return refusal
    event_id, content, key = found
    if key.get("kind") != "callback":
        return refused("BUTTON_TYPE_INVALID", "Not a callback key")
    state = state_of(fake)
    with state.lock:
        blocked = room in state.blocked
    if blocked:
        return refused("YOU_BLOCKED_USER", "You blocked the bot")
    label = key.get("text", "")
    counter = COUNTER.match(label) if isinstance(label, str) else None
    if counter:
        with state.editing:  # two quick presses count twice
            now = current_content(fake, room, event_id)
            content = now[1] if now else content
            shown = next((k.get("text") for r in content["com.vantor.tg_markup"]["rows"] for k in r
                          if isinstance(k, dict) and COUNTER.match(str(k.get("text")))), label)
            count = int(COUNTER.match(shown).group(1)) + 1
            edit_counter(fake, room, event_id, content, count)
        return common.reply(200, {"text": pressed(count)})
    if label == "Show an alert":
        return common.reply(200, {"text": ALERT, "alert": True})
    if label == IGNORED:
        # The bridge waits for an answer that never comes, then gives up.
        time.sleep(max(0.0, float(fake.config.get("bot_wait_ms", 3000))) / 1000.0)
        return common.error(504, "VANTOR.BOT_TIMEOUT", "The bot did not answer")
    return common.reply(200, {})


def edit_counter(fake, room, event_id, content, count):
    """The bot edits its own message: the counter key's label and a line of the text."""
    markup = content.get("com.vantor.tg_markup")
    rows = [list(r) for r in markup["rows"]]
    for r, keys in enumerate(rows):
        for c, key in enumerate(keys):
            if isinstance(key, dict) and isinstance(key.get("text"), str) and COUNTER.match(key["text"]):
                rows[r][c] = dict(key, text=pressed(count))
    text = COUNTED.sub("", content.get("body", "") if isinstance(content.get("body"), str) else "")
    new = dict(content, body=f"{text}\n\nThe first key was {pressed(count).lower()}.")
    new["com.vantor.tg_markup"] = dict(markup, rows=rows)
    post(session(fake, GHOST, NAME), room, {"msgtype": "m.text", "body": "* " + new["body"], "m.new_content": new,
                                           "m.relates_to": {"rel_type": "m.replace", "event_id": event_id}})
    state = state_of(fake)
    with state.lock:
        state.contents[(room, event_id)] = new


def url_auth(fake, req, room, body):
    found, refusal = pressed_key(fake, room, body)
    if refusal:
        return refusal
    _, _, key = found
    if key.get("kind") != "login":
        return refused("BUTTON_TYPE_INVALID", "Not a login key")
    confirmed = body.get("confirm") is True
    if body.get("login") is False:
        if body.get("confirm") is None:
            return common.error(400, "M_INVALID_PARAM", "Confirm the plain address")
        return common.reply(200, {"url": LOGIN_URL})
    if body.get("confirm") is False:
        return common.reply(200, {"url": LOGIN_URL})
    if confirmed:
        write = body.get("write") is True
        return common.reply(200, {"url": LOGIN_URL + "?user=" + quote(login_of(fake, req) or "")
                                  + ("&write=1" if write else "")})
    return common.reply(200, {"ask": {"domain": "example.org", "bot": NAME, "write": True}})


# ---- inline mode

def inline_query(fake, req, body, login_id):
    query = body.get("query")
    if not isinstance(query, str) or len(query) > QUERY_LIMIT:
        return common.error(400, "M_BAD_JSON", "query please")
    offset = body.get("offset")
    start = int(offset) if isinstance(offset, str) and offset.isdigit() and len(offset) < 4 else 0
    words = query.strip().lower()
    matching = [(i, name) for i, (name, _) in enumerate(COLOURS) if not words or name.lower().startswith(words)]
    page = matching[start:start + PAGE]
    query_id = "vd-" + secrets.token_hex(8)
    results = [{"id": f"c{i}", "type": "photo", "title": name, "description": f"{name}, 320 \u00d7 200",
                "thumb": True, "w": 320, "h": 200} for i, name in page]
    state = state_of(fake)
    with state.lock:
        state.queries[query_id] = {"user": req.user_id, "login": login_id, "results": [r["id"] for r in results]}
        while len(state.queries) > MAX_QUERIES:
            state.queries.pop(next(iter(state.queries)))
    answer = {"query_id": query_id, "results": results, "gallery": True, "placeholder": "Search colours",
              "switch_pm": {"text": f"Open {NAME}", "param": "inline"}}
    if start + PAGE < len(matching):
        answer["next_offset"] = str(start + PAGE)
    return common.reply(200, answer)


def inline_send(fake, req, room, body, login_id):
    state = state_of(fake)
    with state.lock:
        query = state.queries.get(body["query_id"])
    if query is None or query["user"] != req.user_id or query["login"] != login_id:
        return common.error(404, "VANTOR.INLINE_GONE", "The query is gone")
    result = body.get("result")
    if not isinstance(result, str) or result not in query["results"]:
        return refused("RESULT_ID_INVALID", "No such result")
    reply_to = body.get("reply_to")
    if reply_to is not None and (not isinstance(reply_to, str) or not EVENT_ID.match(reply_to)):
        return common.error(400, "M_BAD_JSON", "reply_to is an event id")
    name, rgb = COLOURS[int(result[1:])]
    user = user_poster(fake, req.user_id, login_id, room)
    picture = png(320, 200, rgb)
    address = user.hs.call("POST", "/_matrix/media/v3/upload?filename=" + quote(name.lower() + ".png"),
                           token=user.token, raw=picture, content_type="image/png")["content_uri"]
    content = {"msgtype": "m.image", "body": f"{name.lower()}.png", "url": address,
               "info": {"mimetype": "image/png", "w": 320, "h": 200, "size": len(picture)},
               "com.vantor.tg_via": USERNAME}
    if reply_to:
        content["m.relates_to"] = {"m.in_reply_to": {"event_id": reply_to}}
    sent = post(user, room, content)
    with state.lock:
        state.handled.add(sent)
    return common.reply(200, {})


def thumb(route):
    """GET bots/inline/<query>/<result>/thumb of the bot's results; None for others."""
    if len(route) != 5 or route[:2] != ["bots", "inline"] or route[4] != "thumb":
        return None
    if not route[2].startswith("vd-") or not re.match(r"^c[0-9]$", route[3]) or int(route[3][1:]) >= len(COLOURS):
        return None
    return png(32, 20, COLOURS[int(route[3][1:])][1])


def picture_route(fake, req, route):
    """The bot's own pictures: its results' thumbs and its description photo."""
    data = thumb(route)
    if data is None and route == ["bots", PEER, "description_photo"]:
        data = BOT_PICTURE
    if data is None:
        return None
    from .telegram_routes import login_refusal, media
    return login_refusal(fake, req) or media(req, data)


# ---- the chat's info and commands

def bot_info(fake, room):
    state = state_of(fake)
    with state.lock:
        started, blocked = room not in state.unstarted, room in state.blocked
    return {"username": USERNAME, "description": DESCRIPTION, "description_photo": True, "commands": COMMANDS,
            "menu": {"kind": "commands"}, "inline": True, "inline_placeholder": "Search colours",
            "started": started, "blocked": blocked, "groups": True, "privacy_url": SITE + "/privacy"}


def chat_info(fake, room):
    return {"kind": "bot", "title": NAME, "username": USERNAME, "about": DESCRIPTION, "members": 2, "online": 1,
            "role": "member", "can": {"send": True, "media": True, "polls": False, "invite": False,
                                      "change_info": False, "ban": False},
            "manage": False, "bot": bot_info(fake, room)}


def commands(fake, room, is_bot_chat):
    bots = [{"peer": PEER, "name": NAME, "username": USERNAME, "commands": COMMANDS}] if is_bot_chat else []
    return {"bots": bots}


# ---- the routes

def handle(fake, req, key, body):
    """A bot route for a room of the bridge or for this bot; None leaves the
    request to the canned answers."""
    if key in (("bots", "open"), ("bots", "start")) and "room_id" not in body:
        if not bot_named(body.get("username")) or not fake.portals:
            return None
        if key == ("bots", "start") and bad_param(body):
            return bad_param(body)
        login_id = login_of(fake, req)
        room = open_chat(fake, req, login_id)
        if key == ("bots", "open"):
            return common.reply(200, {"id": PEER, "room": room})
        return start_with(fake, req, login_id, room, body)
    if key == ("bots", "inline", "send") and not str(body.get("query_id", "")).startswith("vd-"):
        return None  # a query of the canned bots
    if key == ("bots", "inline", "query") and not bot_named(body.get("bot")):
        return None
    if key not in ROOM_ROUTES or not fake.portals:
        return None
    room = body.get("room_id")
    portal = portal_of(fake, room)
    if portal is None or (key == ("chat", "info") and portal[0] != PORTAL_ID):
        return None  # the other chats' info is the chat routes' own
    login_id = login_of(fake, req)
    if portal[1] != login_id or not member_of(fake, room, req.user_id):
        return not_a_chat()
    is_bot_chat = portal[0] == PORTAL_ID
    if key == ("chat", "info"):
        return common.reply(200, chat_info(fake, room))
    if key == ("chat", "commands"):
        return common.reply(200, commands(fake, room, is_bot_chat))
    if key == ("bots", "inline", "query"):
        return inline_query(fake, req, body, login_id)
    if key == ("bots", "inline", "send"):
        return inline_send(fake, req, room, body, login_id)
    if key == ("bots", "callback"):
        return callback(fake, req, room, body)
    if key == ("bots", "url_auth"):
        return url_auth(fake, req, room, body)
    if not is_bot_chat:
        return not_a_bot()
    state = state_of(fake)
    if key == ("bots", "start"):
        return start_with(fake, req, login_id, room, body)
    if key == ("bots", "block"):
        with state.lock:
            if body.get("blocked", True) is False:
                state.blocked.discard(room)
            else:
                state.blocked.add(room)
        return common.reply(200, {})
    if key == ("bots", "share_contact"):
        return share_contact(fake, req, login_id, room)
    return None


def bad_param(body):
    """The refusal of a start parameter that is not one, else None."""
    param = body.get("param")
    if param is not None and (not isinstance(param, str) or not START_PARAM.match(param)):
        return common.error(400, "M_INVALID_PARAM", "Not a start parameter")
    return None


def start_with(fake, req, login_id, room, body):
    return bad_param(body) or start_chat(fake, req, login_id, room, body.get("param"))


def share_contact(fake, req, login_id, room):
    state = state_of(fake)
    with state.lock:
        blocked = room in state.blocked
    if blocked:
        return refused("YOU_BLOCKED_USER", "You blocked the bot")
    login = next((x for x in fake.store.logins_in_order("telegram", req.user_id) if x["id"] == login_id), {})
    profile = login.get("profile") or {}
    name = profile.get("name") or login.get("name") or "Me"
    phone = profile.get("phone") or ""
    card = {"first_name": name, "peer": login_id, "mxid": req.user_id}
    if phone:
        card["phone"] = phone
    user = user_poster(fake, req.user_id, login_id, room)
    sent = post(user, room, {"msgtype": "m.text", "body": f"{name}\n{phone}".strip(), "com.vantor.contact": card})
    with state.lock:
        state.handled.add(sent)
    thanks = f"Thanks, {name}! I got your number {phone}." if phone else f"Thanks, {name}! I got your contact."
    post(session(fake, GHOST, NAME), room, plain(thanks))
    return common.reply(200, {})


ROOM_ROUTES = {("bots", "callback"), ("bots", "url_auth"), ("bots", "inline", "query"), ("bots", "inline", "send"),
               ("bots", "open"), ("bots", "start"), ("bots", "block"), ("bots", "share_contact"),
               ("chat", "commands"), ("chat", "info")}


# ---- commands sent as text

class Follower:
    """Reads the bot's chats as the bot's ghost and answers the user's text
    messages there, for the users this bridge knows, while the bot is not
    blocked."""

    def __init__(self, fake):
        self.fake = fake
        self.ready = threading.Event()
        self.thread = None
        self.lock = threading.Lock()

    def ensure(self, wait=30.0):
        """Starts reading; with wait, returns once the first sync is done
        (what is posted afterwards gets an answer)."""
        with self.lock:
            if self.thread is None:
                self.thread = threading.Thread(target=self.run, daemon=True)
                self.thread.start()
        if wait:
            self.ready.wait(wait)

    def run(self):
        since = None
        filt = quote('{"room":{"timeline":{"limit":20,"types":["m.room.message"]},"state":{"types":[]},'
                     '"ephemeral":{"types":[]},"account_data":{"types":[]}},"presence":{"types":[]},'
                     '"account_data":{"types":[]}}')
        while True:
            try:
                ghost = session(self.fake, GHOST, NAME)
                wait = 0 if since is None else 20000
                path = f"/_matrix/client/v3/sync?filter={filt}&timeout={wait}" + (
                    f"&since={quote(since)}" if since else "")
                answer = self.fake.hs.call("GET", path, token=ghost.token, timeout=wait / 1000 + 30)
                if since is not None:
                    self.answer_all(answer)
                since = answer.get("next_batch", since)
                self.ready.set()
            except Exception:
                time.sleep(1.0)  # the home server is not there yet, or busy

    def answer_all(self, answer):
        joined = ((answer.get("rooms") or {}).get("join") or {})
        for room, data in joined.items():
            for event in ((data.get("timeline") or {}).get("events") or []):
                try:
                    self.answer_one(room, event)
                except Exception:
                    pass  # one bad message does not stop the bot

    def answer_one(self, room, event):
        fake = self.fake
        sender = event.get("sender", "")
        content = event.get("content") or {}
        if not isinstance(content, dict) or content.get("msgtype") != "m.text":
            return
        if sender.startswith("@telegram") or "com.vantor.tg_via" in content or "com.vantor.contact" in content:
            return
        if (content.get("m.relates_to") or {}).get("rel_type") == "m.replace":
            return
        state = state_of(fake)
        with state.lock:
            if event.get("event_id") in state.handled or room in state.blocked:
                return
        portal = portal_of(fake, room)
        logins = [x["id"] for x in fake.store.logins_in_order("telegram", sender)]
        if portal is None or portal[0] != PORTAL_ID or portal[1] not in logins:
            return  # another bridge's user, or not the bot's chat
        with state.lock:
            state.unstarted.discard(room)
        text = content.get("body") if isinstance(content.get("body"), str) else ""
        post(session(fake, GHOST, NAME), room, answer_of(text))


def follower(fake):
    state = state_of(fake)
    with state.lock:
        if state.follower is None:
            state.follower = Follower(fake)
        return state.follower
