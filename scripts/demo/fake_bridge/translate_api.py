"""The translation and transcription routes of the demo's chat host, and a
stand-in of the public web translation endpoint (GET /translate_a/single),
which is asked without credentials. Every answer is deterministic: the same
text gives the same translation, and a media address is transcribed in
`transcribe_partials` partial answers (202) before the final one (200)."""
import re
import threading

from . import common

PUBLIC_PATH = "/translate_a/single"

# Phrases of the demo's chats in a few languages; any other text is marked
# with its target language so that a reader sees it was translated.
PHRASES = {
    "en": {"Привет! Как дела?": "Hi! How are you?", "До встречи в субботу": "See you on Saturday",
           "Hallo zusammen": "Hello everyone"},
    "ru": {"Hi! How are you?": "Привет! Как дела?", "See you on Saturday": "До встречи в субботу",
           "Hello everyone": "Всем привет"},
    "de": {"Hello everyone": "Hallo zusammen", "See you on Saturday": "Bis Samstag"},
}
# The voice notes' words, in the halves the partial answers give.
TRANSCRIPT = ["Hi! Here is the plan for the weekend trip:", " we leave on Saturday at nine, bring warm clothes."]

_lock = threading.Lock()
_asked = {}  # (user, media) -> answers given


def source_of(text):
    """The detected language: Cyrillic is Russian, umlauts German, else English."""
    if any("\u0400" <= ch <= "\u04ff" for ch in text):
        return "ru"
    if any(ch in "äöüßÄÖÜ" for ch in text):
        return "de"
    return "en"


def translated(text, to):
    """The translation of text into to, and the source language."""
    src = source_of(text)
    known = PHRASES.get(to, {}).get(text.strip())
    if known is not None:
        return known, src
    if src == to:
        return text, src
    return f"[{to}] {text}", src


def public(fake, query):
    """The public endpoint: `q` and `tl` are needed; sentences split after
    each full stop, as the real one answers."""
    q = dict(query)
    text, to = q.get("q"), q.get("tl")
    if not text or not to or q.get("client") != "gtx":
        return common.error(400, "M_INVALID_PARAM", "q, tl and client=gtx please")
    out, src = translated(text, to)
    parts = re.findall(r"[^.]*\.\s*|[^.]+$", out)
    return common.reply(200, {"sentences": [{"trans": p, "orig": p} for p in parts], "src": src})


def handle(fake, req):
    """The service's routes under /api/v1: translate and transcribe."""
    s = req.segments
    if s == ["translate"] and req.method == "POST":
        body = req.body if isinstance(req.body, dict) else {}
        text, to = body.get("text"), body.get("to")
        if not isinstance(text, str) or not text.strip() or not isinstance(to, str) or not to:
            return common.reply(400, {"error": "text and to please"})
        out, src = translated(text, to)
        return common.reply(200, {"text": out, "from": src})
    if s == ["transcribe"] and req.method == "POST":
        body = req.body if isinstance(req.body, dict) else {}
        media = body.get("media")
        if not isinstance(media, str) or not media.startswith("mxc://"):
            return common.reply(400, {"error": "media please"})
        partials = int(fake.config.get("transcribe_partials", 1))
        with _lock:
            n = _asked.get((req.user_id, media), 0) + 1
            _asked[(req.user_id, media)] = n
        if partials < 0 or n <= partials:  # still working: the first half so far
            return common.reply(202, {"text": TRANSCRIPT[0]})
        return common.reply(200, {"text": "".join(TRANSCRIPT)})
    return None


def reset():
    with _lock:
        _asked.clear()
