"""Telegram call rings: when a Telegram contact calls, the bridge writes a
com.vantor.tg_call event into the direct chat with that contact, sent by the
contact's ghost ({"call_id", "state": "ringing"|"ended", "date" in ms,
"video", "reason"}); the desktop app shows "answer on your phone" while it
rings. The fake rings on its control API (tests); the demo rings when the
demo user writes "call me" in a Telegram direct chat. Standard library only,
and nothing of the rest of the fake, so the demo imports it alone."""
import re
import time

TYPE = "com.vantor.tg_call"
# What the demo user writes to be called.
ASK = "call me"
# How long the demo's ring lasts before it ends as missed.
DEMO_RING_SECONDS = 30

_DIRECT_PORTAL = re.compile(r"user:([0-9]{1,20})")


def ring_content(call_id, state, video=False, date_ms=None, reason=None):
    content = {"call_id": int(call_id), "state": state, "video": bool(video)}
    if date_ms:
        content["date"] = int(date_ms)
    if reason:
        content["reason"] = reason
    return content


def caller_of(bridge_state):
    """The contact's Telegram id of a direct chat's m.bridge content; None for any other room."""
    if not isinstance(bridge_state, dict) or bridge_state.get("com.beeper.room_type") != "dm":
        return None
    channel = bridge_state.get("channel")
    portal = channel.get("id") if isinstance(channel, dict) else None
    match = _DIRECT_PORTAL.fullmatch(portal) if isinstance(portal, str) else None
    return match.group(1) if match else None


def asks_for_call(event, user_id):
    """Whether a timeline event is the user's "call me"."""
    if event.get("sender") != user_id or event.get("type") != "m.room.message":
        return False
    body = event.get("content", {}).get("body")
    return isinstance(body, str) and body.strip().strip("!.").strip().lower() == ASK


def new_call_id():
    return time.time_ns() // 1000 % (10 ** 15)


def now_ms():
    return int(time.time() * 1000)
