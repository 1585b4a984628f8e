"""Portal rooms: when a login completes, the bridge's bot (a real user on the
home server) makes a few rooms for that login with its m.bridge state, the
login id as the receiver; its ghosts (real users named by the bridge's ghost
rule) join and write, and the user is invited (and joined through the
bridge's device of the user, when it has one). Logging out leaves them, and
the same login made again while the bridge runs finds them instead of
making them twice."""
import hashlib
import queue
import sys
import threading

from . import telegram_polls
from .matrix import MatrixError, TokenSession

LABELS = {"telegram": "Telegram", "whatsapp": "WhatsApp", "instagram": "Instagram"}

# The chats each new login brings: (kind, portal id form, name, ghosts, lines).
# {g0} is the first ghost's id, {c} a chat id.
CHATS = {
    "telegram": [
        ("dm", "user:{g0}", None, ["Mikhail Orlov"], ["Привет! Видел новости?", "Call me when you are free"]),
        ("group", "chat:{c}", "Book club", ["Mikhail Orlov", "Olga Sokolova"],
         [{"poll": "Which book do we read in spring?",
           "answers": ["The Master and Margarita", "War and Peace", "Anna Karenina"], "public": True},
          {"poll": "Who wrote The Master and Margarita?", "answers": ["Mikhail Bulgakov", "Leo Tolstoy", "Anton Chekhov"],
           "quiz": True, "correct": "0", "solution": "Bulgakov wrote it from 1928 until his death in 1940."},
          "Next book: The Master and Margarita", "I am halfway through already"]),
        ("channel", "channel:{c}", "Tech Digest", [], ["Weekly digest: five things that shipped this week"]),
    ],
    "whatsapp": [
        ("dm", "{g0}@s.whatsapp.net", None, ["Carlos Ruiz"], ["¡Hola! Dinner on Friday?", "My place, 8 pm"]),
        ("group", "{c}@g.us", "Family", ["Carlos Ruiz", "Elena Ruiz"], ["Photos from the weekend soon", "❤️"]),
    ],
    "instagram": [
        ("dm", "{g0}", None, ["Nora Lind"], ["Your last story was amazing", "Where was that café?"]),
        ("dm", "{g0}", None, ["Kim Travels"], ["Thanks for the follow!", "More pictures from Lisbon tomorrow"]),
    ],
}


def number_of(text, digits):
    return int(hashlib.sha256(text.encode()).hexdigest(), 16) % (10 ** digits)


def ghost_id(network, login_id, index):
    n = number_of(f"{network}/{login_id}/{index}", 9)
    if network == "whatsapp":
        return str(340000000000 + n)  # a phone number
    if network == "instagram":
        return str(5000000000 + n)
    return str(700000000 + n)


class Portals:
    def __init__(self, hs, store, join_as_user=False):
        self.hs = hs
        self.store = store
        # Without the device of the user, join the user by the bridge's
        # secret (a JWT session of the user), as a bridge with a double
        # puppeting secret does. The demo's choice; tests leave it off.
        self.join_as_user = join_as_user
        self.lock = threading.Lock()
        self.made = []        # what was made, for the control API
        self.failures = []
        self.pending = 0
        self.sessions = {}    # localpart -> Session
        self.jobs = queue.Queue()
        threading.Thread(target=self._work, daemon=True).start()

    def listing(self):
        with self.lock:
            return {"portals": list(self.made), "pending": self.pending, "failures": list(self.failures)}

    def make(self, network, user_id, login_id, device_token, chats=None):
        """Makes the login's rooms: its first chats, or the given
        [(index, chat in CHATS' form)]."""
        with self.lock:
            self.pending += 1
        self.jobs.put((network, user_id, login_id, device_token, chats))

    def _work(self):
        while True:
            job = self.jobs.get()
            try:
                self._make(*job)
            except Exception as e:
                why = f"{job[0]} login {job[2]}: {type(e).__name__} {e} {getattr(e, 'text', '')}".strip()
                with self.lock:
                    self.failures.append(why)
                print("fake bridge: no portals for " + why, file=sys.stderr, flush=True)
            finally:
                with self.lock:
                    self.pending -= 1

    def session(self, localpart, display_name=None):
        with self.lock:
            known = self.sessions.get(localpart)
        if known:
            return known
        made = self.hs.session(localpart, display_name)
        with self.lock:
            self.sessions[localpart] = made
        return made

    def user_session(self, network, user_id):
        """The session that joins the user to a new room: the bridge's device
        of the user, else (the demo's choice) a JWT session; None without both."""
        token = self.store.account(network, user_id).device_token
        if token:
            return TokenSession(self.hs, user_id, token)
        if self.join_as_user and user_id.endswith(":" + self.hs.server_name):
            return self.session(user_id[1:].split(":", 1)[0])
        return None

    def kept(self, network, user_id, login_id):
        """The portal ids this bridge made for the login."""
        with self.lock:
            return {p["portal_id"] for p in self.made
                    if (p["network"], p["user_id"], p["login_id"]) == (network, user_id, login_id)}

    def _make(self, network, user_id, login_id, device_token, chats=None):
        label = LABELS[network]
        bot = self.session(f"{network}bot", f"{label} bridge bot")
        kept = self.kept(network, user_id, login_id)
        user = TokenSession(self.hs, user_id, device_token) if device_token else None
        if user is None and self.join_as_user and user_id.endswith(":" + self.hs.server_name):
            user = self.session(user_id[1:].split(":", 1)[0])
        for index, chat_form in (chats if chats is not None else enumerate(CHATS[network])):
            # A sixth field marks a chat the user made: they post in it as its admin.
            kind, form, title, people, lines = chat_form[:5]
            own = len(chat_form) > 5 and bool(chat_form[5])
            chat = str(1000000000 + number_of(f"{network}/{login_id}/{index}/chat", 9))
            ghosts = [self.session(f"{network}=_{ghost_id(network, login_id, i + (index if kind == 'dm' else 0))}",
                                   name)
                      for i, name in enumerate(people)]
            if kind == "channel":  # a channel posts as itself
                ghosts = [self.session(f"{network}=_channel-{chat}", title)]
            first_ghost = ghosts[0].user_id.split("=_", 1)[1].split(":", 1)[0] if ghosts else ""
            portal_id = form.format(g0=first_ghost, c=chat)
            if portal_id in kept:
                continue
            name = title or people[0]
            content = {"bridgebot": bot.user_id, "creator": bot.user_id,
                       "protocol": {"id": network, "displayname": label},
                       "channel": {"id": portal_id, "displayname": name, "fi.mau.receiver": login_id}}
            if kind == "dm":
                content["com.beeper.room_type"] = "dm"
            users = {user_id: 50 if kind != "channel" or own else 0}  # the creator (the bot) outranks all
            for g in ghosts:
                users[g.user_id] = 50
            levels = {"users": users, "events_default": 50 if kind == "channel" else 0}
            room = bot.create(preset="private_chat", name=name,
                              invite=[user_id] + [g.user_id for g in ghosts],
                              initial_state=[{"type": "m.bridge", "state_key": network, "content": content}],
                              power_level_content_override=levels)
            # Listed before the user joins: the client asks about the room as soon as it arrives.
            record = {"network": network, "user_id": user_id, "login_id": login_id, "room_id": room,
                      "portal_id": portal_id, "name": name, "kind": kind, "joined": False, "own": own}
            with self.lock:
                self.made.append(record)
            joined = False
            if user:
                try:
                    user.join(room)
                    joined = True
                except MatrixError:
                    joined = False
            with self.lock:
                record["joined"] = joined
            for g in ghosts:
                g.join(room)
            writers = ghosts or [bot]
            for i, line in enumerate(lines):
                if isinstance(line, dict):  # a poll the bridge posts and answers for
                    posted = telegram_polls.content(f"seed{index}-{i}", line["poll"], line["answers"],
                                                    quiz=line.get("quiz", False), public=line.get("public", False))
                    event = writers[i % len(writers)].send(room, posted)
                    telegram_polls.remember(event, posted, correct=line.get("correct"), solution=line.get("solution"))
                    continue
                writers[i % len(writers)].send(room, {"msgtype": "m.text", "body": line})
