"""A Telegram forum's rooms as the bridge makes them: a space (portal id
"channel:<id>:-1") and one room per topic ("channel:<id>:<topic>"), each made
by the bridge's bot with its m.bridge state. chat/info answers a forum's
rights and a topic's state; topics/create makes a topic room and joins the
user to it; topics/edit renames, closes or reopens one. A room the bot is not
in keeps the canned answers of telegram_routes.py; a forum of a login the user
does not hold is 404 M_NOT_FOUND."""
import re
import threading

from . import common
from .matrix import MatrixError, quote

TITLE_LIMIT = 128
PORTAL = re.compile(r"^channel:(\d{1,20}):(-?\d{1,10})$")
BOT = "telegrambot"


class ForumState:
    def __init__(self):
        self.lock = threading.Lock()
        self.portals = {}     # room id -> (channel, topic, receiver)
        self.closed = set()   # topic rooms closed
        self.making = threading.Lock()  # one topic made at a time: topic ids stay unique


def state_of(fake):
    with fake.lock:
        if not hasattr(fake, "tg_forum_state"):
            fake.tg_forum_state = ForumState()
        return fake.tg_forum_state


def bot_of(fake):
    return fake.portals.session(BOT, "Telegram bridge bot") if fake.portals else None


def portal_of(fake, room_id):
    """(channel, topic, receiver) of a forum room the bot is in, else None."""
    state = state_of(fake)
    with state.lock:
        if room_id in state.portals:
            return state.portals[room_id]
    bot = bot_of(fake)
    if bot is None or not isinstance(room_id, str) or not room_id.startswith("!"):
        return None
    try:
        content = bot.read_state(room_id, "m.bridge", "telegram")
    except MatrixError:
        return None  # not a room of this bridge (or none at all)
    channel = content.get("channel") if isinstance(content, dict) else None
    portal_id = channel.get("id") if isinstance(channel, dict) else None
    m = PORTAL.match(portal_id) if isinstance(portal_id, str) else None
    if not m:
        return None
    known = (m.group(1), int(m.group(2)), channel.get("fi.mau.receiver") or "")
    with state.lock:
        state.portals[room_id] = known
    return known


def owned(fake, req, portal):
    """The refusal when the forum is not of a login the asker holds."""
    logins = [login["id"] for login in fake.store.logins_in_order("telegram", req.user_id)]
    wanted = req.arg("login_id")
    if portal[2] not in logins or (wanted is not None and wanted != portal[2]):
        return common.error(404, "M_NOT_FOUND", "No such chat")
    return None


def title_of(bot, room_id, fallback):
    try:
        name = bot.read_state(room_id, "m.room.name").get("name")
    except MatrixError:
        return fallback
    return name if isinstance(name, str) and name else fallback


def member_count(bot, room_id):
    try:
        joined = bot.call("GET", f"/_matrix/client/v3/rooms/{quote(room_id)}/joined_members").get("joined", {})
    except MatrixError:
        return 0
    # The bot is the bridge, not a member of the Telegram chat.
    return max(0, len(joined) - 1)


def forum_portal(fake, req, room_id):
    """The room's forum portal, or None with what to answer instead: nothing
    for a room of no forum, the refusal for a forum the asker does not hold."""
    portal = portal_of(fake, room_id)
    if portal is None:
        return None, None
    refused = owned(fake, req, portal)
    return (None, refused) if refused else (portal, None)


def chat_info(fake, req, body):
    """The forum's or a topic's info; None for a room of no forum."""
    portal, answer = forum_portal(fake, req, body.get("room_id"))
    if portal is None:
        return answer
    bot = bot_of(fake)
    room_id = body["room_id"]
    info = {"kind": "forum", "title": title_of(bot, room_id, "Forum"), "members": member_count(bot, room_id),
            "online": 1, "about": "Trips, routes and gear", "role": "creator",
            "can": {"send": True, "media": True, "polls": True, "invite": True, "change_info": True, "ban": True,
                    "pin": True, "delete": True, "promote": True, "topics": True, "create_topics": True},
            "permissions": {"send": True, "media": True, "stickers": True, "polls": True, "links": True,
                            "invite": True, "pin": False, "change_info": False, "topics": False},
            "manage": True}
    if portal[1] != -1:
        state = state_of(fake)
        with state.lock:
            closed = room_id in state.closed
        info["topic"] = {"closed": closed, "hidden": False}
    return common.reply(200, info)


def topic_title(body):
    title = body.get("title")
    if not isinstance(title, str) or not title.strip():
        return None
    return title.strip()


def topic_rooms(bot, channel):
    """The topic ids the bot's rooms of the channel use."""
    used = set()
    try:
        rooms = bot.call("GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", [])
    except MatrixError:
        return used
    for room in rooms:
        try:
            content = bot.read_state(room, "m.bridge", "telegram")
        except MatrixError:
            continue
        portal_id = (content.get("channel") or {}).get("id") if isinstance(content, dict) else None
        m = PORTAL.match(portal_id) if isinstance(portal_id, str) else None
        if m and m.group(1) == channel:
            used.add(int(m.group(2)))
    return used


def create_topic(fake, req, body):
    """A new topic room of the forum; None for a room of no forum."""
    space = body.get("room_id")
    portal, answer = forum_portal(fake, req, space)
    if portal is None:
        return answer
    if portal[1] != -1:
        return common.error(400, "VANTOR.TG_REFUSED", "Topics are made in the forum", tg_error="TOPIC_ID_INVALID")
    title = topic_title(body)
    if title is None:
        return common.error(400, "VANTOR.TG_REFUSED", "The topic needs a name", tg_error="TOPIC_TITLE_EMPTY")
    if len(title) > TITLE_LIMIT:
        return common.error(400, "VANTOR.TG_REFUSED", "The name is too long", tg_error="TOPIC_TITLE_TOO_LONG")
    bot = bot_of(fake)
    state = state_of(fake)
    channel, _, receiver = portal
    with state.making:
        topic = max(topic_rooms(bot, channel) | {1}) + 1
        room = make_topic_room(fake, bot, req.user_id, space, channel, topic, receiver, title)
    with state.lock:
        state.portals[room] = (channel, topic, receiver)
    return common.reply(200, {"room": room})


def make_topic_room(fake, bot, user_id, space, channel, topic, receiver, title):
    content = {"bridgebot": bot.user_id, "creator": bot.user_id,
               "protocol": {"id": "telegram", "displayname": "Telegram"},
               "channel": {"id": f"channel:{channel}:{topic}", "displayname": title, "fi.mau.receiver": receiver}}
    # The forum's people are in each of its topics.
    try:
        joined = bot.call("GET", f"/_matrix/client/v3/rooms/{quote(space)}/joined_members").get("joined", {})
    except MatrixError:
        joined = {}
    ghosts = [g for g in joined if g.startswith("@telegram=_") and g.endswith(":" + fake.hs.server_name)]
    room = bot.create(preset="private_chat", name=title, invite=[user_id] + ghosts,
                      initial_state=[{"type": "m.bridge", "state_key": "telegram", "content": content},
                                     {"type": "m.space.parent", "state_key": space,
                                      "content": {"via": [fake.hs.server_name], "canonical": True}}],
                      power_level_content_override={"users": {user_id: 50, **{g: 50 for g in ghosts}}})
    for ghost in ghosts:
        try:
            fake.portals.session(ghost[1:].split(":", 1)[0]).join(room)
        except MatrixError:
            pass
    try:
        bot.state(space, "m.space.child", room, {"via": [fake.hs.server_name]})
    except MatrixError:
        pass  # the forum lists its topics by their portal ids
    user = fake.portals.user_session("telegram", user_id)
    if user is not None:
        try:
            user.join(room)
        except MatrixError:
            pass  # the invitation stays for the user to take
    return room


def edit_topic(fake, req, body):
    """Renames, closes or reopens a topic; None for a room of no forum."""
    room = body.get("room_id")
    portal, answer = forum_portal(fake, req, room)
    if portal is None:
        return answer
    if portal[1] == -1:
        return common.error(400, "VANTOR.TG_REFUSED", "Not a topic", tg_error="TOPIC_ID_INVALID")
    closed = body.get("closed")
    if "title" in body:
        title = topic_title(body)
        if title is None:
            return common.error(400, "VANTOR.TG_REFUSED", "The topic needs a name", tg_error="TOPIC_TITLE_EMPTY")
        if len(title) > TITLE_LIMIT:
            return common.error(400, "VANTOR.TG_REFUSED", "The name is too long", tg_error="TOPIC_TITLE_TOO_LONG")
    else:
        title = None
    if title is None and not isinstance(closed, bool):
        return common.error(400, "M_BAD_JSON", "title or closed please")
    state = state_of(fake)
    if isinstance(closed, bool):
        with state.lock:
            if (room in state.closed) == closed and title is None:
                return common.error(400, "VANTOR.TG_REFUSED", "The topic is already so",
                                    tg_error="TOPIC_NOT_MODIFIED")
            if closed:
                state.closed.add(room)
            else:
                state.closed.discard(room)
    if title is not None:
        bot_of(fake).state(room, "m.room.name", "", {"name": title})
    return common.reply(200, {})
