#!/usr/bin/env python3
"""The local demo's servers: a Synapse with its own data folder, seeded once
with a demo account and its chats, the loopback sign-in page, a companion
user who answers what the demo account writes to it, bridge bots that
report each message sent to a bridged chat as delivered, the loopback
fake bridges (fake_bridge/) that the app's chat host points at, so Telegram,
WhatsApp and Instagram accounts can be connected (the seeded bridged chats
belong to one seeded account per network), and a loopback stand-in of the
GIF service (gif_service.py) that the app's GIF host points at, a loopback
map tile service (tile_service.py) that the map tile host points at, and, when
given the program (runner/call_peer), the companion's answering peer, which
answers the calls of the people she has a direct chat with.

    demo.py --data DIR --venv VENV --ready FILE [--call-peer PROGRAM]

Writes FILE (mode 0600) with the app's host settings once everything answers,
then runs until it is told to stop (SIGTERM/SIGINT), stopping what it
started. Everything listens on 127.0.0.1; the secrets are made once per data
folder and kept there (mode 0600).
"""
import argparse
import json
import os
import secrets
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import zlib
import math
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import signin_page  # noqa: E402  (the JWT helper)
from media_tools import ffmpeg  # noqa: E402
from fake_bridge import telegram_calls  # noqa: E402  (the bridge's call rings)
from fake_bridge import rates_bot  # noqa: E402  (the rates bot's chat and answers)

SERVER_NAME = "localhost"
DEMO_USER = "demo"
COMPANION = "anna"


def write_private(path, text):
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def kept_port(data, name="server.port"):
    """The port of the last run, while it is free: the app's stored session
    names the home server by its address, and sent GIFs name the GIF
    service's, so a new port would leave them pointing at nobody."""
    path = os.path.join(data, name)
    try:
        with open(path) as f:
            port = int(f.read().strip())
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("127.0.0.1", port))
    except (OSError, ValueError):
        port = free_port()
    write_private(path, f"{port}\n")
    return port


def demo_secrets(data):
    path = os.path.join(data, "secrets.json")
    values = {}
    if os.path.exists(path):
        with open(path) as f:
            values = json.load(f)
    # A demo made before the GIF service gains its key.
    wanted = ("registration", "jwt", "macaroon", "form", "gif")
    if any(k not in values for k in wanted):
        values.update({k: secrets.token_hex(32) for k in wanted if k not in values})
        write_private(path, json.dumps(values))
    return values


def write_config(data, port, keys):
    d = data
    write_private(os.path.join(d, "homeserver.yaml"), f"""server_name: "{SERVER_NAME}"
public_baseurl: "http://127.0.0.1:{port}/"
pid_file: "{d}/homeserver.pid"
signing_key_path: "{d}/signing.key"
media_store_path: "{d}/media"
log_config: "{d}/log.yaml"
report_stats: false
suppress_key_server_warning: true
trusted_key_servers: []
federation_domain_whitelist: []
listeners:
  - port: {port}
    bind_addresses: ["127.0.0.1"]
    type: http
    tls: false
    x_forwarded: false
    resources:
      - names: [client]
        compress: false
database:
  name: sqlite3
  args:
    database: "{d}/homeserver.db"
enable_registration: false
registration_shared_secret: "{keys['registration']}"
macaroon_secret_key: "{keys['macaroon']}"
form_secret: "{keys['form']}"
jwt_config:
  enabled: true
  secret: "{keys['jwt']}"
  algorithm: "HS256"
login_via_existing_session:
  enabled: true
  require_ui_auth: false
  token_timeout: "5m"
# Scheduled messages are the server's delayed events.
max_event_delay_duration: "30d"
enable_authenticated_media: true
max_upload_size: "50M"
presence:
  enabled: true
user_directory:
  enabled: true
  search_all_users: true
require_auth_for_profile_requests: false
limit_profile_requests_to_users_who_share_rooms: false
rc_message: {{per_second: 1000, burst_count: 10000}}
rc_login:
  address: {{per_second: 1000, burst_count: 10000}}
  account: {{per_second: 1000, burst_count: 10000}}
  failed_attempts: {{per_second: 1000, burst_count: 10000}}
rc_joins:
  local: {{per_second: 1000, burst_count: 10000}}
rc_invites:
  per_room: {{per_second: 1000, burst_count: 10000}}
  per_user: {{per_second: 1000, burst_count: 10000}}
rc_room_creation: {{per_second: 1000, burst_count: 10000}}
""")
    write_private(os.path.join(d, "log.yaml"), f"""version: 1
formatters:
  plain:
    format: "%(asctime)s %(levelname)s %(name)s %(message)s"
handlers:
  file:
    class: logging.FileHandler
    formatter: plain
    filename: "{d}/homeserver.log"
root:
  level: WARNING
  handlers: [file]
disable_existing_loggers: false
""")


class Client:
    """Plain HTTP against the client API as one user."""

    def __init__(self, base, jwt_secret, localpart):
        self.base = base
        self.user_id = f"@{localpart}:{SERVER_NAME}"
        answer = self.call("POST", "/_matrix/client/v3/login", {
            "type": "org.matrix.login.jwt", "token": signin_page.jwt(jwt_secret, localpart),
            "initial_device_display_name": "demo seed"})
        self.token = answer["access_token"]
        self.txn = 0

    def call(self, method, path, body=None, raw=None, content_type="application/json", timeout=60):
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        req = urllib.request.Request(self.base + path, method=method, data=data)
        if data is not None:
            req.add_header("Content-Type", content_type)
        if getattr(self, "token", None):
            req.add_header("Authorization", "Bearer " + self.token)
        try:
            with urllib.request.urlopen(req, timeout=timeout) as reply:
                text = reply.read()
                return json.loads(text) if text else {}
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path.split('?')[0]} -> {e.code} {e.read()[:300]!r}") from None

    def q(self, s):
        return urllib.parse.quote(s, safe="")

    def name(self, display):
        self.call("PUT", f"/_matrix/client/v3/profile/{self.q(self.user_id)}/displayname", {"displayname": display})

    def create(self, **body):
        return self.call("POST", "/_matrix/client/v3/createRoom", body)["room_id"]

    def join(self, room):
        self.call("POST", f"/_matrix/client/v3/join/{self.q(room)}", {})

    def send(self, room, content, kind="m.room.message"):
        self.txn += 1
        path = f"/_matrix/client/v3/rooms/{self.q(room)}/send/{kind}/seed{time.time_ns()}{self.txn}"
        return self.call("PUT", path, content)["event_id"]

    def text(self, room, body, reply_to=None):
        content = {"msgtype": "m.text", "body": body}
        if reply_to:
            content["m.relates_to"] = {"m.in_reply_to": {"event_id": reply_to}}
        return self.send(room, content)

    def edit(self, room, event, body):
        return self.send(room, {"msgtype": "m.text", "body": "* " + body,
                                "m.new_content": {"msgtype": "m.text", "body": body},
                                "m.relates_to": {"rel_type": "m.replace", "event_id": event}})

    def react(self, room, event, key):
        return self.send(room, {"m.relates_to": {"rel_type": "m.annotation", "event_id": event, "key": key}},
                         "m.reaction")

    def state(self, room, kind, key, content):
        self.call("PUT", f"/_matrix/client/v3/rooms/{self.q(room)}/state/{kind}/{self.q(key)}", content)

    def picture(self, room, caption, colour):
        png = make_png(320, 200, colour)
        mxc = self.call("POST", "/_matrix/media/v3/upload?filename=" + self.q(caption + ".png"),
                        raw=png, content_type="image/png")["content_uri"]
        return self.send(room, {"msgtype": "m.image", "body": caption + ".png", "url": mxc,
                                "info": {"mimetype": "image/png", "w": 320, "h": 200, "size": len(png)}})

    def reel(self, room, code, colour, pitch):
        """An Instagram reel the bridge brought over without its clip: its
        still, the reel's link and the bridge's unresolved mark (which, for
        the fake bridge, names the clip it brings when asked)."""
        mxc, info = self.clip(code + ".mp4", 108, 192, colour, pitch)
        return self.send(room, {"msgtype": "m.image", "body": "reel.png", "url": info["thumbnail_url"],
                                "info": dict(info["thumbnail_info"]),
                                "external_url": f"https://www.instagram.com/reel/{code}/",
                                "com.beeper.unresolved_media": {"url": mxc, "body": code + ".mp4", "info": info}})

    def clip(self, name, w, h, colour, pitch, seconds=2):
        """Uploads a short clip and its still; answers the clip's address and
        its m.video info (with the still as its thumbnail)."""
        clip = make_video(w, h, seconds, colour, pitch)
        mxc = self.call("POST", "/_matrix/media/v3/upload?filename=" + self.q(name),
                        raw=clip, content_type="video/mp4")["content_uri"]
        still = make_png(w, h, colour)
        thumb = self.call("POST", "/_matrix/media/v3/upload?filename=" + self.q(name + ".png"),
                          raw=still, content_type="image/png")["content_uri"]
        return mxc, {"mimetype": "video/mp4", "w": w, "h": h, "size": len(clip), "duration": seconds * 1000,
                     "thumbnail_url": thumb,
                     "thumbnail_info": {"mimetype": "image/png", "w": w, "h": h, "size": len(still)}}

    def video(self, room, name, colour, pitch, round_message=False):
        w, h = (120, 120) if round_message else (160, 96)
        mxc, info = self.clip(name, w, h, colour, pitch)
        if round_message:
            info["fi.mau.telegram.round_message"] = True
        return self.send(room, {"msgtype": "m.video", "body": name, "url": mxc, "info": info})

    def sound(self, room, name, seconds, pitch, voice):
        wav = make_wav(seconds, pitch)
        mxc = self.call("POST", "/_matrix/media/v3/upload?filename=" + self.q(name),
                        raw=wav, content_type="audio/wav")["content_uri"]
        millis = int(seconds * 1000)
        content = {"msgtype": "m.audio", "body": name, "url": mxc,
                   "info": {"mimetype": "audio/wav", "size": len(wav), "duration": millis}}
        if voice:
            wave = [int(512 + 480 * math.sin(i * 0.4 + pitch) * math.cos(i * 0.15)) for i in range(64)]
            content["org.matrix.msc1767.audio"] = {"duration": millis, "waveform": wave}
            content["org.matrix.msc3245.voice"] = {}
        return self.send(room, content)


def make_video(w, h, seconds, colour, pitch):
    """An H.264 video with an AAC sound track, as phones send them: a square
    crossing a plain ground, so that it is seen to move, over a tone. Made
    with FFmpeg (the ffmpeg package); the argument list goes to the program
    as it is, with no shell."""
    side = h // 3
    ground = "0x%02x%02x%02x" % colour
    # The square is laid over the ground: drawbox's "t" is its line width,
    # not the time, so a box drawn by it would stand still.
    return ffmpeg(lambda _: ["-f", "lavfi", "-i", f"color=c={ground}:s={w}x{h}:r=10:d={seconds}",
                             "-f", "lavfi", "-i", f"color=c=0xf0f0fa:s={side}x{side}:r=10:d={seconds}",
                             "-f", "lavfi", "-i", f"sine=frequency={pitch}:duration={seconds}",
                             "-filter_complex", f"[0:v][1:v]overlay=x='(W-w)*t/{seconds}':y={h // 3}:shortest=1[v]",
                             "-map", "[v]", "-map", "2:a",
                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                             "-movflags", "+faststart"], "video.mp4", "demo videos")


def make_wav(seconds, pitch, rate=8000):
    # A soft tone that swells and fades, so that a note is heard to end.
    n = int(seconds * rate)
    samples = b"".join(struct.pack("<h", int(6000 * math.sin(math.pi * i / n) * math.sin(2 * math.pi * pitch * i / rate)))
                       for i in range(n))
    return (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(samples)) + samples)


def make_png(w, h, colour):
    r, g, b = colour
    raw = b"".join(b"\x00" + b"".join(bytes((min(255, r + (x * 80) // w), min(255, g + (y * 80) // h), b))
                                      for x in range(w)) for y in range(h))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def seed(base, jwt_secret):
    me = Client(base, jwt_secret, DEMO_USER)
    me.name("Demo User")
    people = {}
    for localpart, display in ((COMPANION, "Anna Petrova"), ("boris", "Boris Ivanov"), ("chloe", "Chloé Martin"),
                               ("news", "Vantor News")):
        people[localpart] = Client(base, jwt_secret, localpart)
        people[localpart].name(display)
    anna, boris, chloe, news = people["anna"], people["boris"], people["chloe"], people["news"]
    direct = {}

    # Direct chats.
    room = anna.create(preset="trusted_private_chat", is_direct=True, invite=[me.user_id])
    me.join(room)
    direct.setdefault(anna.user_id, []).append(room)
    hi = anna.text(room, "Hi! Welcome to Tolm 👋")
    me.react(room, hi, "👍")
    anna.text(room, "👋")  # one emoji alone: it plays its animation
    q = me.text(room, "Thanks! Is this a real server?")
    a = anna.text(room, "It is: a Synapse on your own machine. Write me something, I answer.", reply_to=q)
    anna.edit(room, a, "It is: a Synapse on your own machine, nothing leaves it. Write me something, I answer.")
    anna.picture(room, "sunset", (230, 120, 60))

    room = boris.create(preset="trusted_private_chat", is_direct=True, invite=[me.user_id])
    me.join(room)
    direct.setdefault(boris.user_id, []).append(room)
    boris.text(room, "Are we still on for Saturday?")
    m = me.text(room, "Yes, 10 am at the station")
    boris.react(room, m, "🔥")
    me.call("PUT", f"/_matrix/client/v3/user/{me.q(me.user_id)}/account_data/m.direct", direct)

    # A group.
    room = anna.create(preset="private_chat", name="Weekend trip", invite=[me.user_id, boris.user_id, chloe.user_id])
    for c in (me, boris, chloe):
        c.join(room)
    plan = chloe.text(room, "Plan: train at 10, lunch by the lake, back by 6")
    boris.text(room, "I bring the snacks", reply_to=plan)
    # Long enough to be paused and resumed from the player bar.
    boris.sound(room, "voice-1.wav", 40, 330, voice=True)
    chloe.sound(room, "voice-2.wav", 2, 440, voice=True)
    chloe.sound(room, "Campfire song.wav", 6, 262, voice=False)
    me.react(room, plan, "❤️")
    boris.video(room, "the way there.mp4", (40, 120, 70), 330)
    chloe.video(room, "round.mp4", (200, 110, 40), 523, round_message=True)
    chloe.picture(room, "the lake", (60, 130, 200))
    typo = me.text(room, "See you all tomorow")
    me.edit(room, typo, "See you all tomorrow")

    # A channel-like room: only its owner posts.
    room = news.create(preset="public_chat", name="Vantor News", topic="Announcements",
                       power_level_content_override={"events_default": 50, "events": {"m.reaction": 0}})
    me.join(room)
    post = news.text(room, "Tolm by Vantor now runs on Linux.")
    news.picture(room, "release", (90, 180, 120))
    news.text(room, "Next: the desktop home.")
    anna.join(room)
    anna.react(room, post, "🎉")

    # Saved messages.
    room = me.create(preset="private_chat", name="Saved Messages", creation_content={"com.vantor.saved": True})
    me.call("PUT", f"/_matrix/client/v3/user/{me.q(me.user_id)}/account_data/com.vantor.saved_messages",
            {"room_id": room})
    me.text(room, "Passport number is in the blue folder")
    me.text(room, "https://example.org/recipe")

    # Portal rooms of the three bridges, made by their bots with m.bridge state.
    portals = [
        ("telegram", "Telegram", "1001", "Ivan (Telegram)", "user:1001", ["Привет! Как дела?", "Send me the photos"]),
        ("whatsapp", "WhatsApp", "79001234567", "Maria (WhatsApp)", "79001234567@s.whatsapp.net",
         ["Hola! Are you coming tonight?", "Bring a jacket, it gets cold"]),
        ("instagram", "Instagram", "5551", "Lena (Instagram)", "5551", ["Loved your last post!", "Where was it?"]),
    ]
    for network, label, ghost_id, ghost_name, portal_id, lines in portals:
        bot = Client(base, jwt_secret, f"{network}bot")
        bot.name(f"{label} bridge bot")
        ghost = Client(base, jwt_secret, f"{network}=_{ghost_id}")
        ghost.name(ghost_name)
        bridge = {"bridgebot": bot.user_id, "creator": bot.user_id,
                  "protocol": {"id": network, "displayname": label},
                  "channel": {"id": portal_id, "displayname": ghost_name,
                              "fi.mau.receiver": SEEDED_LOGINS[network]["id"]},
                  "com.beeper.room_type": "dm"}
        room = bot.create(preset="private_chat", name=ghost_name, invite=[me.user_id, ghost.user_id],
                          initial_state=[{"type": "m.bridge", "state_key": network, "content": bridge}],
                          power_level_content_override={"users": {ghost.user_id: 50,
                                                                  me.user_id: 50}})
        me.join(room)
        ghost.join(room)
        first = ghost.text(room, lines[0])
        me.text(room, "Hi! All good here", reply_to=first)
        if network == "telegram":
            send_places(ghost, room)
        last = ghost.text(room, lines[1])
        me.react(room, last, "👌")
        if network == "instagram":
            ghost.picture(room, "the beach", (240, 200, 90))


# The account of each network that the seeded bridged chats belong to (the
# receiver of their portals), as the fake bridges report it.
SEEDED_LOGINS = {
    "telegram": {"id": "100200300", "name": "Demo User", "phone": "+15550100200", "username": "demo_user"},
    "whatsapp": {"id": "15550100200", "name": "Demo User", "phone": "+15550100200", "username": ""},
    "instagram": {"id": "4200420042", "name": "demo.user", "phone": "", "username": "demo.user"},
}


# The seeded Telegram forum: a supergroup with topics, bridged as a space
# (portal "channel:<id>:-1") and one room per topic, all the bot's.
FORUM_CHANNEL = "1003004005"
FORUM_PEOPLE = (("700000001", "Mikhail Orlov"), ("700000002", "Olga Sokolova"))
FORUM_TOPICS = (
    (1, "General", ["Welcome to the hiking club!", "Next trip: the lakes, Saturday 8 am"]),
    (2, "Trail reports", ["The ridge path is muddy after the rain", "The north trail is clear, great views"]),
)


def forum_ghosts(base, jwt_secret):
    """The Telegram people of the seeded groups, named."""
    ghosts = []
    for peer, name in FORUM_PEOPLE:
        ghost = Client(base, jwt_secret, f"telegram=_{peer}")
        ghost.name(name)
        ghosts.append(ghost)
    return ghosts


# The chats with the seeded groups' people, whose stories the bridge's strip
# shows: a reply to a story lands in them.
STORY_CHATS = {"700000001": ["Did you see the lakes?", "I posted a story from the trail"],
               "700000002": ["Our new place is ready", "Come and see it this week"]}


def telegram_portal(bot, me, portal_id, name, members, levels, dm=False):
    """A portal room of the seeded Telegram login, made by the bridge bot
    with its m.bridge state and joined by the demo user and the members."""
    bridge = {"bridgebot": bot.user_id, "creator": bot.user_id,
              "protocol": {"id": "telegram", "displayname": "Telegram"},
              "channel": {"id": portal_id, "displayname": name, "fi.mau.receiver": SEEDED_LOGINS["telegram"]["id"]}}
    if dm:
        bridge["com.beeper.room_type"] = "dm"
    room = bot.create(preset="private_chat", name=name, invite=[me.user_id] + [m.user_id for m in members],
                      initial_state=[{"type": "m.bridge", "state_key": "telegram", "content": bridge}],
                      power_level_content_override=levels)
    for c in [me] + members:
        c.join(room)
    return room


def seed_story_chats(base, jwt_secret):
    me = Client(base, jwt_secret, DEMO_USER)
    bot = Client(base, jwt_secret, "telegrambot")
    for ghost, (peer, name) in zip(forum_ghosts(base, jwt_secret), FORUM_PEOPLE):
        room = telegram_portal(bot, me, f"user:{peer}", name, [ghost],
                               {"users": {ghost.user_id: 50, me.user_id: 50}}, dm=True)
        for line in STORY_CHATS[peer]:
            ghost.text(room, line)


def seed_forum(base, jwt_secret):
    me = Client(base, jwt_secret, DEMO_USER)
    bot = Client(base, jwt_secret, "telegrambot")
    ghosts = forum_ghosts(base, jwt_secret)
    receiver = SEEDED_LOGINS["telegram"]["id"]
    levels = {"users": {me.user_id: 50, **{g.user_id: 50 for g in ghosts}}}

    def bridge(topic, name):
        return {"type": "m.bridge", "state_key": "telegram", "content": {
            "bridgebot": bot.user_id, "creator": bot.user_id, "protocol": {"id": "telegram", "displayname": "Telegram"},
            "channel": {"id": f"channel:{FORUM_CHANNEL}:{topic}", "displayname": name, "fi.mau.receiver": receiver}}}

    invite = [me.user_id] + [g.user_id for g in ghosts]
    space = bot.create(preset="private_chat", name="Hiking Club", invite=invite, creation_content={"type": "m.space"},
                       initial_state=[bridge(-1, "Hiking Club")], power_level_content_override=levels)
    for c in [me] + ghosts:
        c.join(space)
    for topic, title, lines in FORUM_TOPICS:
        room = bot.create(preset="private_chat", name=title, invite=invite, power_level_content_override=levels,
                          initial_state=[bridge(topic, title),
                                         {"type": "m.space.parent", "state_key": space,
                                          "content": {"via": [SERVER_NAME], "canonical": True}}])
        bot.state(space, "m.space.child", room, {"via": [SERVER_NAME]})
        for c in [me] + ghosts:
            c.join(room)
        for i, line in enumerate(lines):
            ghosts[i % len(ghosts)].text(room, line)


# The seeded Telegram channel: only the channel posts; its posts have a
# discussion, whose comments the fake bridge keeps (vantor/comments/...).
CHANNEL_ID = "1004005006"
CHANNEL_POSTS = ("Tolm 1.2 is out: comments under channel posts.",
                 "Tell us what to build next in the comments below.")


def seed_channel(base, jwt_secret):
    me = Client(base, jwt_secret, DEMO_USER)
    bot = Client(base, jwt_secret, "telegrambot")
    poster = Client(base, jwt_secret, f"telegram=_channel-{CHANNEL_ID}")
    poster.name("Tolm Dev Notes")
    room = telegram_portal(bot, me, f"channel:{CHANNEL_ID}", "Tolm Dev Notes", [poster],
                           {"events_default": 50, "users": {poster.user_id: 50}})
    for line in CHANNEL_POSTS:
        poster.text(room, line)


def seed_polls(base, jwt_secret):
    """The seeded Telegram account's group "Reading Circle" with a public
    poll and an anonymous quiz, posted as the fake bridge posts polls; the
    fake bridge learns them (answers, the quiz's right one) when first
    asked about them."""
    from fake_bridge import telegram_polls
    me = Client(base, jwt_secret, DEMO_USER)
    bot = Client(base, jwt_secret, "telegrambot")
    ghosts = forum_ghosts(base, jwt_secret)
    room = telegram_portal(bot, me, "chat:1004005016", "Reading Circle", ghosts,
                           {"users": {me.user_id: 50, **{g.user_id: 50 for g in ghosts}}})
    ghosts[0].text(room, "Time to choose our spring book!")
    ghosts[0].send(room, telegram_polls.content(
        "demo-poll", "Which book do we read in spring?",
        ["The Master and Margarita", "War and Peace", "Anna Karenina"], public=True))
    ghosts[1].send(room, telegram_polls.content(
        "demo-quiz", "Who wrote The Master and Margarita?", ["Mikhail Bulgakov", "Leo Tolstoy", "Anton Chekhov"],
        quiz=True, correct="0", solution="Bulgakov wrote it from 1928 until his death in 1940."))


def seed_bot(base, jwt_secret):
    """The seeded Telegram account's chat with the demo's bot, which the fake
    bridge plays: started, with the bot's welcome (keys under it) and its menu
    (a reply keyboard)."""
    from fake_bridge import telegram_bots
    from fake_bridge.matrix import Homeserver
    hs = Homeserver(base, SERVER_NAME, jwt_secret)
    bot = hs.session("telegrambot")
    ghost = hs.session(telegram_bots.GHOST, telegram_bots.NAME)
    me = Client(base, jwt_secret, DEMO_USER)
    room = telegram_bots.make_bot_chat(bot, ghost, me.user_id, SEEDED_LOGINS["telegram"]["id"], me)
    ghost.send(room, telegram_bots.welcome_content())
    ghost.send(room, telegram_bots.menu_content())


def seed_rates(base, jwt_secret):
    """The rates bot's chat with the demo account (fake_bridge/rates_bot.py)."""
    rates_bot.make_chat(Client(base, jwt_secret, rates_bot.LOCALPART), Client(base, jwt_secret, DEMO_USER))


def rates_answers(base, jwt_secret, stop):
    """The rates bot answers in its chats while the demo runs."""
    rates_bot.serve(Client(base, jwt_secret, rates_bot.LOCALPART), stop, followed)


def seed_stickers(base, jwt_secret):
    """The demo user's sticker shelf: two installed packs and a pack of
    custom emoji, which the chat host's sticker API (the fake's) serves.
    A shelf the user already has stays."""
    me = Client(base, jwt_secret, DEMO_USER)
    path = f"/_matrix/client/v3/user/{me.q(me.user_id)}/account_data/com.vantor.stickers"
    try:
        me.call("GET", path)
        return
    except RuntimeError as e:
        if "-> 404" not in str(e):
            raise
    me.call("PUT", path, {"v": 1, "installed": ["HotCherry", "PixelCats"], "recent": [], "favorites": [],
                          "emoji": ["DemoEmoji"], "faved": []})


def seed_places(base, jwt_secret):
    """In the Telegram chat with Ivan of a demo seeded before it had them, a
    place he shares and a named one (a venue, as the bridge marks it)."""
    me = Client(base, jwt_secret, DEMO_USER)
    ghost = Client(base, jwt_secret, "telegram=_1001")
    for room in me.call("GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", []):
        try:
            bridge = me.call("GET", f"/_matrix/client/v3/rooms/{me.q(room)}/state/m.bridge/telegram")
        except RuntimeError:
            continue
        if bridge.get("channel", {}).get("id") != "user:1001":
            continue
        send_places(ghost, room)
        break


def send_places(ghost, room):
    """A shared point and a named place, as the Telegram bridge writes them."""
    ghost.send(room, {"msgtype": "m.location", "body": "55.755800, 37.617300",
                      "geo_uri": "geo:55.755800,37.617300"})
    ghost.send(room, {"msgtype": "m.location", "body": "Louvre Museum, Rue de Rivoli, Paris",
                      "geo_uri": "geo:48.860611,2.337644",
                      "com.vantor.venue": {"title": "Louvre Museum", "address": "Rue de Rivoli, 75001 Paris"}})


def seed_reel(base, jwt_secret):
    """In the Instagram chat, a reel the bridge has not fetched yet."""
    me = Client(base, jwt_secret, DEMO_USER)
    ghost = Client(base, jwt_secret, "instagram=_5551")
    for room in me.call("GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", []):
        try:
            me.call("GET", f"/_matrix/client/v3/rooms/{me.q(room)}/state/m.bridge/instagram")
        except RuntimeError:
            continue
        ghost.reel(room, "C3dEmoReel1", (200, 60, 140), 392)
        break


def seed_bridge_logins(state_path):
    """Tells the fake bridges of the seeded accounts (before they start:
    they read the file when they start)."""
    me_id = f"@{DEMO_USER}:{SERVER_NAME}"
    state = {}
    if os.path.exists(state_path):
        with open(state_path) as f:
            state = json.load(f)
    for network, login in SEEDED_LOGINS.items():
        # The bridges have had the demo user's device since the seeded
        # accounts were made: a login needs no new one (the home server
        # hands out one login token a minute).
        entry = state.setdefault(network, {}).setdefault(me_id, {"logins": []})
        if isinstance(entry, list):
            entry = state[network][me_id] = {"logins": entry}
        entry["double_puppet"] = True
        logins = entry["logins"]
        if not any(isinstance(x, dict) and x.get("id") == login["id"] for x in logins):
            logins.append({"id": login["id"], "name": login["name"],
                           "profile": {"name": login["name"], "phone": login["phone"],
                                       "username": login["username"]},
                           "state": {"state_event": "CONNECTED"}})
    write_private(state_path, json.dumps(state, indent=1))


def seed_receivers(base, jwt_secret):
    """Gives the seeded portals of a demo seeded before they had an account
    that account as receiver."""
    for network, login in SEEDED_LOGINS.items():
        bot = Client(base, jwt_secret, f"{network}bot")
        for room in bot.call("GET", "/_matrix/client/v3/joined_rooms").get("joined_rooms", []):
            try:
                content = bot.call("GET", f"/_matrix/client/v3/rooms/{bot.q(room)}/state/m.bridge/{network}")
            except RuntimeError:
                continue
            channel = content.get("channel")
            if isinstance(channel, dict) and not channel.get("fi.mau.receiver"):
                channel["fi.mau.receiver"] = login["id"]
                bot.state(room, "m.bridge", network, content)


def followed(client, stop, on_invite=None):
    """Yields (room, event) for each timeline event of the client's joined
    rooms that arrives from now on, until stop is set; passes invites on."""
    since = None
    while since is None and not stop.is_set():
        try:
            since = client.call("GET", "/_matrix/client/v3/sync?timeout=0")["next_batch"]
        except Exception:
            time.sleep(2)
    while not stop.is_set():
        try:
            answer = client.call("GET", "/_matrix/client/v3/sync?timeout=20000&since=" + urllib.parse.quote(since),
                                 timeout=40)
        except Exception:
            time.sleep(2)
            continue
        since = answer["next_batch"]
        for room, data in answer.get("rooms", {}).get("join", {}).items():
            for event in data.get("timeline", {}).get("events", []):
                yield room, event
        if on_invite:
            for room, data in answer.get("rooms", {}).get("invite", {}).items():
                on_invite(room, data)


def direct_inviter(invite, user_id):
    """The sender of an invite that makes a direct chat (is_direct on the
    invitee's membership), else None."""
    for event in invite.get("invite_state", {}).get("events", []):
        if (event.get("type") == "m.room.member" and event.get("state_key") == user_id
                and event.get("content", {}).get("is_direct") is True and isinstance(event.get("sender"), str)):
            return event["sender"]
    return None


def add_direct(client, user_id, room):
    """Lists room as a direct chat with user_id in the client's m.direct, which
    the answering peer reads to know whose calls may ring."""
    path = f"/_matrix/client/v3/user/{client.q(client.user_id)}/account_data/m.direct"
    try:
        direct = client.call("GET", path)
    except RuntimeError:
        direct = {}
    rooms = direct.setdefault(user_id, [])
    if room not in rooms:
        rooms.append(room)
        client.call("PUT", path, direct)


def seed_companion_direct(base, jwt_secret):
    """The companion's side of her direct chats with the demo account, from
    the demo account's m.direct (the answering peer rings only in those)."""
    me = Client(base, jwt_secret, DEMO_USER)
    anna = Client(base, jwt_secret, COMPANION)
    try:
        mine = me.call("GET", f"/_matrix/client/v3/user/{me.q(me.user_id)}/account_data/m.direct")
    except RuntimeError:
        mine = {}
    for room in mine.get(anna.user_id, []):
        add_direct(anna, me.user_id, room)


def call_peer_session(base, jwt_secret, path):
    """Signs the companion in on a device of her own for the answering peer and
    writes the session for it (mode 0600): the token never goes on a command line."""
    body = json.dumps({"type": "org.matrix.login.jwt", "token": signin_page.jwt(jwt_secret, COMPANION),
                       "device_id": "ANNACALLS", "initial_device_display_name": "demo calls"}).encode()
    req = urllib.request.Request(base + "/_matrix/client/v3/login", method="POST", data=body,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as reply:
        answer = json.loads(reply.read())
    write_private(path, json.dumps({"homeserver": base, "user_id": answer["user_id"],
                                    "device_id": answer["device_id"], "access_token": answer["access_token"]}))


def companion(base, jwt_secret, stop):
    """Anna answers each message the demo account sends to a room she is in."""
    anna = Client(base, jwt_secret, COMPANION)
    me_id = f"@{DEMO_USER}:{SERVER_NAME}"
    replies = ["Nice!", "Tell me more", "Haha, true", "I agree", "Let's talk tomorrow?", "👍"]
    count = 0

    def join(room, invite):
        try:
            anna.join(room)
            inviter = direct_inviter(invite, anna.user_id)
            if inviter:
                add_direct(anna, inviter, room)
        except Exception:
            pass

    for room, event in followed(anna, stop, join):
        content = event.get("content", {})
        if (event.get("type") == "m.room.message" and event.get("sender") == me_id
                and "m.new_content" not in content):
            try:
                anna.send(room, {"msgtype": "m.text", "body": replies[count % len(replies)]})
                count += 1
            except Exception:
                pass


BRIDGED = ("telegram", "whatsapp", "instagram")


def bridge_bot(base, jwt_secret, network, stop):
    """A bridge bot reports each message the demo account sends to its portals
    as delivered to the network, as a real bridge does (com.beeper.message_send_status).
    In a Telegram direct chat, the demo account's "call me" makes the contact
    call: a ring that ends as missed after a while."""
    bot = Client(base, jwt_secret, f"{network}bot")
    me_id = f"@{DEMO_USER}:{SERVER_NAME}"
    for room, event in followed(bot, stop):
        if event.get("sender") != me_id or event.get("type") not in ("m.room.message", "m.sticker"):
            continue
        try:
            bot.send(room, {"network": network, "status": "SUCCESS",
                            "m.relates_to": {"rel_type": "m.reference", "event_id": event["event_id"]}},
                     "com.beeper.message_send_status")
        except Exception:
            pass
        if network == "telegram" and telegram_calls.asks_for_call(event, me_id):
            threading.Thread(target=telegram_ring, args=(base, jwt_secret, bot, room, stop), daemon=True).start()


def telegram_ring(base, jwt_secret, bot, room, stop):
    """The contact of a Telegram direct chat calls the demo account, and hangs
    up unanswered after a while (the app can only point to the phone)."""
    try:
        state = bot.call("GET", f"/_matrix/client/v3/rooms/{bot.q(room)}/state/m.bridge/telegram")
        caller = telegram_calls.caller_of(state)
        if caller is None:
            return
        ghost = Client(base, jwt_secret, f"telegram=_{caller}")
        call_id = telegram_calls.new_call_id()
        ghost.send(room, telegram_calls.ring_content(call_id, "ringing", date_ms=telegram_calls.now_ms()),
                   telegram_calls.TYPE)
        if not stop.wait(telegram_calls.DEMO_RING_SECONDS):
            ghost.send(room, telegram_calls.ring_content(call_id, "ended", reason="missed"), telegram_calls.TYPE)
    except Exception as e:
        print(f"the Telegram ring failed: {e}", file=sys.stderr)


def main():
    try:
        run()
    except SystemExit:
        raise
    except BaseException:
        # Stop what was started, then tell why.
        for child in reversed(CHILDREN):
            if child.poll() is None:
                child.terminate()
        raise


CHILDREN = []


def run():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", required=True)
    parser.add_argument("--venv", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--call-peer", help="the answering peer's program (runner/call_peer)")
    args = parser.parse_args()
    data = os.path.abspath(args.data)
    os.makedirs(data, mode=0o700, exist_ok=True)
    os.chmod(data, 0o700)
    keys = demo_secrets(data)
    py = os.path.join(args.venv, "bin", "python")
    children = CHILDREN
    stop = threading.Event()

    # Children that still talk to the home server on their way out (the
    # answering peer hangs up its calls): they stop first.
    first_out = []

    def finish(*_):
        stop.set()
        for child in first_out:
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
        for child in reversed(children):
            if child.poll() is None:
                child.terminate()
        for child in children:
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
        sys.exit(0)

    signal.signal(signal.SIGTERM, finish)
    signal.signal(signal.SIGINT, finish)

    port = kept_port(data)
    write_config(data, port, keys)
    config = os.path.join(data, "homeserver.yaml")
    subprocess.run([py, "-m", "synapse.app.homeserver", "-c", config, "--generate-keys"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    errors = open(os.path.join(data, "stderr.log"), "ab")
    children.append(subprocess.Popen([py, "-m", "synapse.app.homeserver", "-c", config],
                                     stdin=subprocess.DEVNULL, stdout=errors, stderr=errors))
    base = f"http://127.0.0.1:{port}"

    # The fake bridges start beside the home server: they ask it only when
    # a request comes.
    bridge_port_file = os.path.join(data, "bridge.port")
    for old in (bridge_port_file, os.path.join(data, "instagram-site", "fingerprint")):
        if os.path.exists(old):
            os.remove(old)
    bridge_env = dict(os.environ, TOLM_FAKE_BRIDGE_JWT_SECRET=keys["jwt"], TOLM_FAKE_BRIDGE_GIF_KEY=keys["gif"])
    bridge_env.pop("TOLM_FAKE_BRIDGE_CONTROL_TOKEN", None)
    bridge_state = os.path.join(data, "bridge-logins.json")
    # Once per demo: a seeded account the user disconnects stays gone.
    logins_seeded = os.path.exists(os.path.join(data, "seeded-logins"))
    if not logins_seeded:
        seed_bridge_logins(bridge_state)
    bridge = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_bridge"), "--homeserver", base,
                               "--server-name", SERVER_NAME, "--port-file", bridge_port_file,
                               "--state", bridge_state, "--whatsapp-hold-ms", "3000", "--whatsapp-holds", "2",
                               "--instagram-site", os.path.join(data, "instagram-site"), "--join-as-user",
                               "--play-bots", "--story-media", os.path.join(data, "story-media")],
                              env=bridge_env, stdin=subprocess.DEVNULL, stdout=errors, stderr=errors)
    children.append(bridge)
    # The GIF service makes its pictures once, in its own folder.
    gif_port_file = os.path.join(data, "gif-service.port")
    if os.path.exists(gif_port_file):
        os.remove(gif_port_file)
    gifs = subprocess.Popen([sys.executable, os.path.join(HERE, "gif_service.py"),
                             "--folder", os.path.join(data, "gif-service"), "--port", str(kept_port(data, "gif.port")),
                             "--port-file", gif_port_file],
                            env=dict(os.environ, TOLM_FAKE_GIF_KEY=keys["gif"]),
                            stdin=subprocess.DEVNULL, stdout=errors, stderr=errors)
    children.append(gifs)
    # The map tiles: drawn by a loopback service, never fetched.
    tile_port_file = os.path.join(data, "tile-service.port")
    if os.path.exists(tile_port_file):
        os.remove(tile_port_file)
    tiles = subprocess.Popen([sys.executable, os.path.join(HERE, "tile_service.py"),
                              "--port", str(kept_port(data, "tile.port")), "--port-file", tile_port_file],
                             stdin=subprocess.DEVNULL, stdout=errors, stderr=errors)
    children.append(tiles)
    deadline = time.time() + 120
    while True:
        try:
            with urllib.request.urlopen(base + "/_matrix/client/versions", timeout=2):
                break
        except Exception:
            if children[0].poll() is not None or time.time() > deadline:
                print(f"the home server did not start; see {data}/homeserver.log", file=sys.stderr)
                finish()
            time.sleep(0.3)

    jwt_secret = keys["jwt"].encode()
    seeded_before = os.path.exists(os.path.join(data, "seeded"))
    if not seeded_before:
        print("seeding the demo chats...", file=sys.stderr)
        try:
            seed(base, jwt_secret)
        except Exception:
            print("seeding failed; start again with --reset-demo", file=sys.stderr)
            raise
        write_private(os.path.join(data, "seeded"), "1\n")
        # A new seed has its places already.
        write_private(os.path.join(data, "seeded-places"), "1\n")
    if not logins_seeded:
        if seeded_before:
            seed_receivers(base, jwt_secret)
        write_private(os.path.join(data, "seeded-logins"), "1\n")
    # Parts the demo gained later come once to a demo seeded before them.
    for marker, part in (("seeded-forum", seed_forum), ("seeded-stickers", seed_stickers),
                         ("seeded-reel", seed_reel), ("seeded-companion-direct", seed_companion_direct),
                         ("seeded-bot", seed_bot), ("seeded-channel", seed_channel),
                         ("seeded-places", seed_places), ("seeded-polls", seed_polls),
                         ("seeded-story-chats", seed_story_chats), ("seeded-rates", seed_rates)):
        if not os.path.exists(os.path.join(data, marker)):
            try:
                part(base, jwt_secret)
            except Exception:
                print(f"seeding {marker[7:]} failed; start again with --reset-demo", file=sys.stderr)
                raise
            write_private(os.path.join(data, marker), "1\n")

    port_file = os.path.join(data, "signin.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    env = dict(os.environ, TOLM_DEMO_JWT_SECRET=keys["jwt"])
    children.append(subprocess.Popen([sys.executable, os.path.join(HERE, "signin_page.py"),
                                      "--user", DEMO_USER, "--port-file", port_file], env=env,
                                     stdin=subprocess.DEVNULL))
    def port_of(path, child, failure):
        """The port a child writes to path once it listens; its failure to start ends the demo."""
        while not os.path.exists(path):
            if child.poll() is not None:
                print(failure, file=sys.stderr)
                finish()
            time.sleep(0.05)
        with open(path) as f:
            return int(f.read().strip())

    see_log = f"; see {data}/stderr.log"
    page_port = port_of(port_file, children[-1], "the sign-in page did not start")
    bridge_base = f"http://127.0.0.1:{port_of(bridge_port_file, bridge, 'the fake bridges did not start' + see_log)}"
    gif_base = f"http://127.0.0.1:{port_of(gif_port_file, gifs, 'the GIF service did not start' + see_log)}"
    tile_base = f"http://127.0.0.1:{port_of(tile_port_file, tiles, 'the tile service did not start' + see_log)}"
    # The app's web login trusts the stand-in of Instagram's site by this
    # certificate only.
    site_cert = ""
    fingerprint_file = os.path.join(data, "instagram-site", "fingerprint")
    if os.path.exists(fingerprint_file):
        with open(fingerprint_file) as f:
            site_cert = f"TOLM_INSTAGRAM_TEST_CERT={f.read().strip()}\n"

    threading.Thread(target=companion, args=(base, jwt_secret, stop), daemon=True).start()
    # The answering peer is a guest: the demo goes on without it.
    call_peer = None
    if args.call_peer and os.access(args.call_peer, os.X_OK):
        session = os.path.join(data, "call-peer-session.json")
        try:
            call_peer_session(base, jwt_secret, session)
            call_peer = subprocess.Popen([args.call_peer, "--session-file", session],
                                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                                         stdin=subprocess.DEVNULL, stdout=errors, stderr=errors)
            children.append(call_peer)
            first_out.append(call_peer)
        except Exception as e:
            print(f"Anna will not answer calls: {e}", file=sys.stderr)
    for network in BRIDGED:
        threading.Thread(target=bridge_bot, args=(base, jwt_secret, network, stop), daemon=True).start()
    threading.Thread(target=rates_answers, args=(base, jwt_secret, stop), daemon=True).start()
    write_private(args.ready, f"TOLM_HOMESERVER_URI={base}\nTOLM_SERVER_NAME={SERVER_NAME}\n"
                              f"TOLM_CHAT_HOST={bridge_base}\nTOLM_SIGN_IN_HOST=127.0.0.1:{page_port}\n"
                              f"TOLM_GIF_HOST={gif_base}\nTOLM_MAP_TILE_HOST={tile_base}\nTOLM_TRANSLATE_HOST={bridge_base}\n" + site_cert)
    print(f"demo home server on {base}, sign-in page on 127.0.0.1:{page_port}, bridges on {bridge_base}, "
          f"GIFs on {gif_base}", file=sys.stderr)
    peer_told = False
    while not stop.is_set():
        if any(child.poll() is not None for child in children if child is not call_peer):
            print("a demo server stopped; see " + data, file=sys.stderr)
            finish()
        if call_peer is not None and not peer_told and call_peer.poll() is not None:
            print(f"Anna stopped answering calls; see {data}/stderr.log", file=sys.stderr)
            peer_told = True
        time.sleep(1)


if __name__ == "__main__":
    main()
