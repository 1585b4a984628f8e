"""The chat folders of a Telegram login, as the bridge reports them
(GET vantor/folders) and brings their missing chats over (POST
vantor/folders/<n>/pull). Every login has two folders, "All Chats" before
them: "Work" (tg-2: the login's groups and channels, and two more chats the
bridge brings over only when a pull asks) and "Family" (tg-3: the login's
contacts, here the people of its direct chats, bots left out). The chats are the login's
portal rooms on the home server, found through the bridge's bot, so seeded
portals count as well as those the fake made."""
import threading
import urllib.parse

from . import common, telegram_bots
from .matrix import MatrixError
from .portals import number_of

WORK, FAMILY = 2, 3
# The chats of "Work" a pull brings over, in portals.CHATS' form, and the
# index each gets in the login's portal numbering (apart from its first chats).
PULLED = [
    (100, ("group", "chat:{c}", "Design team", ["Mikhail Orlov", "Olga Sokolova"],
           ["The mock-ups of the new screen are up", "Looks good to me"])),
    (101, ("channel", "channel:{c}", "Release notes", [], ["Version 2.4 is out: folders sync"])),
]

_lock = threading.Lock()
_portal_of_room = {}  # room id -> (receiver login id, portal id) of the portals seen
_started = set()      # (user id, login id, portal id) a pull asked for


def pulled_portal_id(login_id, index, form):
    chat = str(1000000000 + number_of(f"telegram/{login_id}/{index}/chat", 9))
    return form.format(c=chat)


def rooms_of(fake, login_id):
    """The login's portal rooms: [(room id, portal id)]."""
    if fake.portals is None:
        return []
    bot = fake.portals.session("telegrambot", "Telegram bridge bot")
    joined = bot.call("GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", [])
    out = []
    for room in joined:
        with _lock:
            known = _portal_of_room.get(room)
        if known is None:
            try:
                path = f"/_matrix/client/v3/rooms/{urllib.parse.quote(room, safe='')}/state/m.bridge/telegram"
                content = bot.call("GET", path)
            except MatrixError:
                content = {}
            channel = content.get("channel") if isinstance(content, dict) else None
            channel = channel if isinstance(channel, dict) else {}
            known = (str(channel.get("fi.mau.receiver") or ""), str(channel.get("id") or ""))
            # A room read before its bridge state is set is asked again later,
            # not kept as no portal for ever.
            if known[1]:
                with _lock:
                    _portal_of_room[room] = known
        if known[0] == login_id and known[1]:
            out.append((room, known[1]))
    return out


# The chats of the seeded groups' people (the stories' people too): not contacts.
GROUP_PEOPLE = {"user:700000001", "user:700000002"}


def folder(number, title, include=(), chats=()):
    return {"id": f"tg-{number}", "title": title, "include": list(include), "exclude": [], "chats": list(chats),
            "excluded_chats": [], "pinned": []}


def missing_of(login_id, rooms):
    present = {portal for _, portal in rooms}
    return [(index, chat) for index, chat in PULLED if pulled_portal_id(login_id, index, chat[1]) not in present]


def listing(fake, login_id):
    rooms = rooms_of(fake, login_id)
    # A bot is no contact, nor are the people met in the seeded groups.
    direct = [room for room, portal in rooms
              if portal.startswith("user:") and portal != telegram_bots.PORTAL_ID and portal not in GROUP_PEOPLE]
    others = [room for room, portal in rooms if not portal.startswith("user:")]
    missing = len(missing_of(login_id, rooms))
    return {"folders": [folder(WORK, "Work", chats=others), folder(FAMILY, "Family", include=["contacts"])],
            "all_at": 0, "contacts": direct, "missing": {f"tg-{WORK}": missing} if missing else {}}


def pull(fake, req, login_id, number):
    if number == FAMILY:
        return {"named": 0, "missing": 0, "started": 0}
    rooms = rooms_of(fake, login_id)
    missing = missing_of(login_id, rooms)
    wanted = []
    with _lock:
        for index, chat in missing:
            key = (req.user_id, login_id, pulled_portal_id(login_id, index, chat[1]))
            if key not in _started and fake.portals_on:
                _started.add(key)
                wanted.append((index, chat))
    if wanted:
        device = fake.store.account("telegram", req.user_id).device_token
        fake.portals.make("telegram", req.user_id, login_id, device, chats=wanted)
    named = len([r for r, p in rooms if not p.startswith("user:")]) + len(missing)
    return {"named": named, "missing": len(missing), "started": len(wanted)}


def handle(fake, req, route):
    """The folder routes, or None for any other."""
    is_list = route == ["folders"] and req.method == "GET"
    is_pull = len(route) == 3 and route[0] == "folders" and route[2] == "pull" and req.method == "POST"
    if not (is_list or is_pull):
        return None
    logins = fake.store.logins_in_order("telegram", req.user_id)
    wanted = req.arg("login_id")
    if not logins or (wanted is not None and all(login["id"] != wanted for login in logins)):
        return common.error(404, "M_NOT_FOUND", "No such Telegram login")
    login_id = wanted if wanted is not None else logins[0]["id"]
    if is_list:
        return common.reply(200, listing(fake, login_id))
    if not route[1].isdigit() or int(route[1]) not in (WORK, FAMILY):
        return common.error(400, "M_INVALID_PARAM", "No such folder")
    return common.reply(200, pull(fake, req, login_id, int(route[1])))
