"""The media of a comment sent to `vantor/comments/send`: the `media` object
the client builds from its upload ({mxc, kind, name, mime, w, h, duration,
waveform}) is checked field by field and kept on the comment as the bridge
would show it. The file itself stays in the home server's media store; the
fake only keeps its address."""
import re

KINDS = ("photo", "video", "gif", "sticker", "voice", "round", "audio", "file")
MXC = re.compile(r"^mxc://[A-Za-z0-9.\-:\[\]]{1,255}/[A-Za-z0-9_\-]{1,255}$")
NAME_LIMIT = 255
WAVEFORM_LIMIT = 256


def whole(value, low=0):
    return isinstance(value, int) and not isinstance(value, bool) and value >= low


def comment_media(media):
    """The comment's media, or the reason why the object is refused."""
    if not isinstance(media, dict):
        return None, "media is not an object"
    mxc, kind, name, mime = media.get("mxc"), media.get("kind"), media.get("name"), media.get("mime")
    if not isinstance(mxc, str) or not MXC.match(mxc):
        return None, "media.mxc is not a content address"
    if kind not in KINDS:
        return None, "media.kind is unknown"
    if not isinstance(name, str) or not name or len(name) > NAME_LIMIT or "/" in name or "\\" in name \
            or any(ord(c) < 32 for c in name):
        return None, "media.name is not a file name"
    if not isinstance(mime, str) or "/" not in mime:
        return None, "media.mime is not a type"
    shown = {"kind": kind, "mxc": mxc, "name": name, "mime": mime}
    for key, low in (("w", 1), ("h", 1), ("duration", 0)):
        if key in media:
            if not whole(media[key], low):
                return None, f"media.{key} is not a whole number"
            shown[key] = media[key]
    if "waveform" in media:
        wave = media["waveform"]
        if not isinstance(wave, list) or len(wave) > WAVEFORM_LIMIT or not all(whole(v) and v <= 1024 for v in wave):
            return None, "media.waveform is not a list of samples"
    return shown, None
