"""The Instagram bridge: the web login. Its one step names the page where the
login starts, the address pattern that ends it and the session cookies the
bridge wants; the cookies complete the login (the account is the one of
"ds_user_id")."""
import hashlib
import sys
import threading
import time

from . import common
from .matrix import quote

COOKIES = "fi.mau.meta.cookies"
LOGIN_URL = "https://www.instagram.com/accounts/login/"
DONE_PATTERN = r"^https://www\.instagram\.com/(?:\?.*)?$"
FIELDS = ("sessionid", "csrftoken", "ds_user_id", "mid", "ig_did")
NEEDED = ("sessionid", "csrftoken", "ds_user_id")
NAMES = ["nora.lind", "kim.travels", "demo.photos", "city.walks"]


def cookies_step(run):
    return common.step(run, "cookies", COOKIES, "cookies",
                       instructions="Log in to Instagram in the window that opens",
                       cookies={"url": LOGIN_URL, "wait_for_url_pattern": DONE_PATTERN,
                                "fields": [{"id": f, "type": "cookie", "name": f,
                                            "required": f in NEEDED} for f in FIELDS]})


def submit(fake, req, run):
    body = req.body if isinstance(req.body, dict) else None
    if body is None:
        return common.error(400, "M_NOT_JSON", "The body is not a JSON object")
    missing = [f for f in NEEDED if not isinstance(body.get(f), str) or not body.get(f)]
    if missing:
        return common.error(400, "FI.MAU.META_MISSING_COOKIES", "Missing cookies: " + ", ".join(missing))
    unknown = [k for k in body if k not in FIELDS]
    if unknown:
        return common.error(400, "M_BAD_JSON", "Cookies the step did not ask for: " + ", ".join(sorted(unknown)))
    user = body["ds_user_id"]
    if not user.isdigit():
        user = str(int(hashlib.sha256(user.encode()).hexdigest(), 16) % 10 ** 10)
    username = NAMES[int(user) % len(NAMES)]
    return common.complete(fake, req, run, user, username, "", username)


def handle(fake, req):
    shared = common.shared_routes(fake, req)
    if shared is not None:
        return shared
    s, m = req.segments, req.method
    if len(s) == 3 and s[:2] == ["login", "start"] and m == "POST":
        run, refused = common.start(fake, req, s[2])
        return refused or cookies_step(run)
    if len(s) == 5 and s[:2] == ["login", "step"] and m == "POST":
        run, refused = common.run_of(fake, req, s[2], s[3], s[4])
        return refused or submit(fake, req, run)
    if s == ["vantor", "resolve_media"] and m == "POST":
        return resolve_media(fake, req)
    return None


def resolve_media(fake, req):
    """Takes the request to fetch a message's media (202). Where the
    message's unresolved mark names a clip the fake may bring (its "url",
    with "info"), the sender edits the message into that video a moment
    later; otherwise no edit follows."""
    body = req.body if isinstance(req.body, dict) else None
    if body is None:
        return common.error(400, "M_NOT_JSON", "The body is not a JSON object")
    room, event = body.get("room_id"), body.get("event_id")
    if not (isinstance(room, str) and room.startswith("!") and isinstance(event, str) and event.startswith("$")):
        return common.error(400, "M_BAD_JSON", "room_id and event_id needed")
    if not fake.store.logins_in_order("instagram", req.user_id):
        return common.error(404, "M_NOT_FOUND", "No Instagram login")
    if fake.portals:
        threading.Thread(target=bring_media, args=(fake, room, event), daemon=True).start()
    return common.reply(202, {})


def bring_media(fake, room, event):
    time.sleep(0.5)
    try:
        found = fake.portals.session("instagrambot").call(
            "GET", f"/_matrix/client/v3/rooms/{quote(room)}/event/{quote(event)}")
        content = found.get("content") or {}
        media = content.get("com.beeper.unresolved_media")
        sender = found.get("sender")
        if not (isinstance(media, dict) and isinstance(media.get("url"), str) and media["url"].startswith("mxc://")
                and isinstance(sender, str) and sender.startswith("@instagram")):
            return
        info = media.get("info") if isinstance(media.get("info"), dict) else {}
        video = {"msgtype": "m.video", "body": media.get("body") or "reel.mp4", "url": media["url"], "info": info}
        fake.portals.session(sender[1:].split(":", 1)[0]).send(room, {
            "msgtype": "m.video", "body": "* " + video["body"], "url": media["url"], "info": info,
            "m.new_content": video, "m.relates_to": {"rel_type": "m.replace", "event_id": event}})
    except Exception as e:  # a room or message the home server does not know
        print(f"fake instagram: no media brought for {event}: {e}", file=sys.stderr)
