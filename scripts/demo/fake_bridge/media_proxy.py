"""The chat host's media proxy under /api/media/v1/download/{server}/{media
id}: a file of the home server's media store streamed with HTTP ranges, for
the user whose bearer token the home server knows. The bytes are fetched once
from the home server's authenticated media route with that same token, so a
file the user may not read stays refused. An answer holds the whole range
asked (players such as FFmpeg's take no shorter one); every range served is
noted in `served`."""
import re
import threading
import urllib.error
import urllib.request

from . import common
from .matrix import quote

PREFIX = "/api/media/v1/download"
MEDIA_ID = re.compile(r"[A-Za-z0-9_-]{1,255}")
SERVER = re.compile(r"[A-Za-z0-9.-]+(:[0-9]{1,5})?")
CACHED_BYTES = 64 * 1024 * 1024

_lock = threading.Lock()
_files = {}  # (server, media id) -> (content type, bytes)
served = []  # (server, media id, first, last) of every answer, oldest first


def fetch(fake, token, server, media_id):
    key = (server, media_id)
    with _lock:
        if key in _files:
            return _files[key]
    req = urllib.request.Request(
        f"{fake.hs.base}/_matrix/client/v1/media/download/{quote(server)}/{quote(media_id)}")
    req.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(req, timeout=30) as answer:
        data = answer.read()
        kind = answer.headers.get("Content-Type", "application/octet-stream")
    with _lock:
        if sum(len(d) for _, d in _files.values()) + len(data) > CACHED_BYTES:
            _files.clear()
        _files[key] = (kind, data)
    return kind, data


def handle(fake, method, segments, headers, token):
    """The answer to a proxy request; segments after PREFIX."""
    if method not in ("GET", "HEAD"):
        return common.error(405, "M_UNRECOGNIZED", "Only GET and HEAD")
    if len(segments) != 2 or not SERVER.fullmatch(segments[0]) or not MEDIA_ID.fullmatch(segments[1]):
        return common.error(404, "M_NOT_FOUND", "No such media")
    server, media_id = segments
    if server != fake.hs.server_name:
        return common.error(404, "M_NOT_FOUND", "Not a file of this server")
    try:
        kind, data = fetch(fake, token, server, media_id)
    except urllib.error.HTTPError as e:
        return common.error(404 if e.code == 404 else 502, "M_NOT_FOUND", f"home server: {e.code}")
    asked = common.byte_range(headers.get("Range"), len(data))
    if asked is None and headers.get("Range"):
        asked = "bad"  # a range it cannot read is refused, not ignored
    if asked != "bad":
        first, last = asked or (0, len(data) - 1)
        with _lock:
            served.append((server, media_id, first, last))
    return common.ranged(data, kind, asked)
