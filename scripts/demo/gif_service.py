#!/usr/bin/env python3
"""The demo's loopback stand-in of the outside GIF service: trending and
search pages, a customer's recent GIFs and the share report, under
/api/v1/<app key>/gifs/..., with a few small animated GIFs it makes once
(plain Python; their MP4 and still renditions with ffmpeg, as the demo's
videos) and serves under /media/.

    gif_service.py --folder DIR [--port N] [--port-file F]

The app key comes from the environment (TOLM_FAKE_GIF_KEY), never the
command line; a path with another key is refused (401). Listens on
127.0.0.1 only (port N, else a free one, written to F with mode 0600 once
it listens); the media addresses name that address and port. The pictures
and the customers' recent GIFs are kept in DIR. Stops on SIGTERM/SIGINT.

The app decodes tile pictures by their content and reads no WebP, so the
"webp" renditions hold the GIFs themselves (served as image/gif).
"""
import argparse
import base64
import hmac
import http.server
import json
import math
import os
import signal
import struct
import sys
import threading
import urllib.parse

from media_tools import ffmpeg

PER_PAGE_MAX = 50
RECENT_MAX = 24      # GIFs kept per customer
CUSTOMERS_MAX = 200  # customers kept
BODY_MAX = 64 * 1024
FRAMES = 10
DELAY = 8  # hundredths of a second between frames

# slug, title, search words, ground colour, mark colour, motion
GIFS = [
    ("bouncing-ball", "Bouncing ball", "ball bounce jump happy", (52, 120, 246), (255, 214, 10), "bounce"),
    ("hello-wave", "Hello wave", "hello hi wave welcome", (48, 176, 120), (255, 255, 255), "wave"),
    ("party-lights", "Party lights", "party celebrate yay fun", (120, 40, 160), (255, 90, 180), "blink"),
    ("spinning-star", "Spinning star", "star wow amazing spin", (20, 24, 60), (255, 230, 120), "spin"),
    ("thumbs-up", "Thumbs up", "yes ok good like thumbs", (240, 150, 40), (255, 255, 255), "grow"),
    ("rainy-day", "Rainy day", "rain sad weather cloud", (70, 90, 110), (170, 210, 255), "rain"),
    ("sunny-day", "Sunny day", "sun summer happy weather", (120, 190, 250), (255, 200, 40), "pulse"),
    ("cat-nap", "Cat nap", "cat sleep tired nap", (230, 120, 90), (255, 240, 220), "sway"),
]
SIZES = {"sm": (120, 90), "md": (240, 180)}


def write_private(path, data):
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.replace(tmp, path)


# ---- a small animated GIF encoder

def lzw(indices, min_size):
    """The GIF flavour of LZW: variable code width from min_size + 1 to 12
    bits, a clear code when the table is full; bytes, least bit first."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = bits = 0
    size = min_size + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt = end + 1

    def emit(code):
        nonlocal acc, bits, size
        acc |= code << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
        if nxt >= (1 << size) and size < 12:
            size += 1

    emit(clear)
    word = b""
    for i in indices:
        grown = word + bytes([i])
        if grown in table:
            word = grown
            continue
        emit(table[word])
        if nxt >= 4095:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            nxt, size = end + 1, min_size + 1
        else:
            table[grown] = nxt
            nxt += 1
        word = bytes([i])
    if word:
        emit(table[word])
    emit(end)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_bytes(w, h, palette, frames, delay=DELAY):
    """A looping GIF89a of frames (lists of palette indices, w * h each)."""
    depth = max(1, math.ceil(math.log2(max(2, len(palette)))))
    colours = list(palette) + [(0, 0, 0)] * ((1 << depth) - len(palette))
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | (7 << 4) | (depth - 1), 0, 0)
    head += b"".join(bytes(c) for c in colours)
    head += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    body = bytearray()
    min_size = max(2, depth)
    for frame in frames:
        body += b"\x21\xf9\x04\x04" + struct.pack("<H", delay) + b"\x00\x00"
        body += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        data = lzw(frame, min_size)
        body.append(min_size)
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            body.append(len(chunk))
            body += chunk
        body.append(0)
    return head + bytes(body) + b"\x3b"


def frame_of(motion, w, h, t):
    """Palette indices of one frame: 0 the ground, 1 the mark, 2 its shade,
    at time t in [0, 1)."""
    px = bytearray(w * h)
    s = min(w, h)
    angle = 2 * math.pi * t

    def disc(cx, cy, r, index=1):
        r2 = r * r
        for y in range(max(0, int(cy - r)), min(h, int(cy + r) + 1)):
            dy = y - cy
            row = y * w
            for x in range(max(0, int(cx - r)), min(w, int(cx + r) + 1)):
                if (x - cx) ** 2 + dy * dy <= r2:
                    px[row + x] = index

    if motion == "bounce":
        disc(w / 2, h * 0.75 - abs(math.sin(math.pi * t)) * h * 0.5, s * 0.15)
    elif motion == "wave":
        for k in range(5):
            disc(w * (0.15 + 0.175 * k), h / 2 + math.sin(angle + k) * h * 0.25, s * 0.08)
    elif motion == "blink":
        for k in range(6):
            on = (k + int(t * FRAMES)) % 2 == 0
            disc(w * (0.12 + 0.15 * k), h * (0.3 + 0.4 * (k % 2)), s * 0.09, 1 if on else 2)
    elif motion == "spin":
        for k in range(5):
            a = angle / 5 * 2 + k * 2 * math.pi / 5
            disc(w / 2 + math.cos(a) * s * 0.3, h / 2 + math.sin(a) * s * 0.3, s * 0.09)
        disc(w / 2, h / 2, s * 0.12, 2)
    elif motion == "grow":
        disc(w / 2, h / 2, s * (0.15 + 0.15 * (0.5 - 0.5 * math.cos(angle))))
    elif motion == "rain":
        for k in range(8):
            x = w * (0.08 + 0.12 * k)
            y = ((t + k * 0.37) % 1.0) * (h + s * 0.2) - s * 0.1
            disc(x, y, s * 0.05)
        disc(w / 2, s * 0.08, s * 0.25, 2)
    elif motion == "pulse":
        disc(w / 2, h / 2, s * (0.28 + 0.05 * math.sin(angle)), 2)
        disc(w / 2, h / 2, s * 0.22)
    else:  # sway
        disc(w / 2 + math.sin(angle) * w * 0.2, h * 0.6, s * 0.2)
        disc(w / 2 + math.sin(angle) * w * 0.2, h * 0.35, s * 0.12)
    return px


def make_gif(motion, ground, mark, w, h):
    shade = tuple((a + b) // 2 for a, b in zip(ground, mark))
    frames = [frame_of(motion, w, h, i / FRAMES) for i in range(FRAMES)]
    return gif_bytes(w, h, [ground, mark, shade], frames)


def converted(gif, args):
    """The GIF through ffmpeg; the last argument is the suffix of the file it makes."""
    return ffmpeg(lambda folder: ["-i", os.path.join(folder, "in.gif")] + args[:-1], "out" + args[-1],
                  "GIF clips", {"in.gif": gif})


def make_media(folder):
    """The files of every GIF, made once into folder: name -> bytes."""
    os.makedirs(folder, mode=0o700, exist_ok=True)
    files = {}
    for slug, _, _, ground, mark, motion in GIFS:
        for size, (w, h) in SIZES.items():
            gif = files[f"{slug}-{size}.gif"] = kept(folder, f"{slug}-{size}.gif",
                                                     lambda: make_gif(motion, ground, mark, w, h))
            files[f"{slug}-{size}.mp4"] = kept(folder, f"{slug}-{size}.mp4", lambda: converted(
                gif, ["-movflags", "+faststart", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-an", ".mp4"]))
            files[f"{slug}-{size}.jpg"] = kept(folder, f"{slug}-{size}.jpg", lambda: converted(
                gif, ["-frames:v", "1", "-q:v", "4", ".jpg"]))
    return files


def kept(folder, name, make):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        with open(path, "rb") as f:
            return f.read()
    data = make()
    write_private(path, data)
    return data


def blur_of(ground, mark):
    """A tiny still of the GIF's colours, as a data: address."""
    w, h = 8, 6
    frame = bytearray(w * h)
    for y in range(2, 4):
        for x in range(3, 5):
            frame[y * w + x] = 1
    return "data:image/gif;base64," + base64.b64encode(gif_bytes(w, h, [ground, mark], [frame])).decode()


# ---- the service

class Service:
    def __init__(self, folder, key, files):
        self.folder = folder
        self.key = key
        self.files = files
        self.base = ""  # http://127.0.0.1:<port>, once listening
        self.lock = threading.Lock()
        self.recent_path = os.path.join(folder, "recent.json")
        self.recent = {}
        try:
            with open(self.recent_path) as f:
                data = json.load(f)
            if isinstance(data, dict):
                self.recent = {c: [s for s in v if isinstance(s, str)][:RECENT_MAX]
                               for c, v in list(data.items())[:CUSTOMERS_MAX] if isinstance(v, list)}
        except (OSError, ValueError):
            self.recent = {}

    def item(self, index):
        slug, title, _, ground, mark, _ = GIFS[index]

        def file(size, kind):
            name = f"{slug}-{size}.{'gif' if kind == 'webp' else kind}"
            w, h = SIZES[size]
            return {"url": f"{self.base}/media/{name}", "width": w, "height": h, "size": len(self.files[name])}

        return {"id": 7001 + index, "slug": slug, "title": title, "type": "gif",
                "blur_preview": blur_of(ground, mark),
                "file": {size: {kind: file(size, kind) for kind in ("mp4", "webp", "jpg")} for size in SIZES}}

    def page(self, indices, query):
        try:
            page = max(1, int(query.get("page", "1")))
            per_page = min(PER_PAGE_MAX, max(1, int(query.get("per_page", "24"))))
        except ValueError:
            return 400, {"result": False, "message": "page and per_page are numbers"}
        start = (page - 1) * per_page
        items = [self.item(i) for i in indices[start:start + per_page]]
        return 200, {"result": True, "data": {"data": items, "current_page": page, "per_page": per_page,
                                              "has_next": start + per_page < len(indices)}}

    def search(self, text):
        words = [w for w in text.lower().split() if w]
        if not words:
            return list(range(len(GIFS)))
        return [i for i, g in enumerate(GIFS)
                if all(any(k.startswith(w) for k in (g[1].lower() + " " + g[2]).split()) for w in words)]

    def share(self, slug, body):
        customer = body.get("customer_id") if isinstance(body, dict) else None
        if not isinstance(customer, str) or not customer or len(customer) > 200:
            return 400, {"result": False, "message": "customer_id is missing"}
        if slug not in [g[0] for g in GIFS]:
            return 404, {"result": False, "message": "no such GIF"}
        with self.lock:
            mine = [s for s in self.recent.pop(customer, []) if s != slug]
            self.recent[customer] = ([slug] + mine)[:RECENT_MAX]
            while len(self.recent) > CUSTOMERS_MAX:
                self.recent.pop(next(iter(self.recent)))
            write_private(self.recent_path, json.dumps(self.recent))
        return 200, {"result": True}

    def recent_of(self, customer):
        with self.lock:
            slugs = list(self.recent.get(customer, []))
        order = [g[0] for g in GIFS]
        return [order.index(s) for s in slugs if s in order]

    def answer(self, method, path, query, body):
        """(status, JSON body) of an API request."""
        parts = [urllib.parse.unquote(p) for p in path.split("/") if p]
        if len(parts) < 4 or parts[:2] != ["api", "v1"] or parts[3] != "gifs":
            return 404, {"result": False, "message": "not found"}
        if not hmac.compare_digest(parts[2].encode(), self.key.encode()):
            return 401, {"result": False, "message": "unknown app key"}
        route = parts[4:]
        if method == "GET" and route == ["trending"]:
            return self.page(list(range(len(GIFS))), query)
        if method == "GET" and route == ["search"]:
            return self.page(self.search(query.get("q", "")), query)
        if method == "GET" and len(route) == 2 and route[0] == "recent":
            return self.page(self.recent_of(route[1]), query)
        if method == "POST" and len(route) == 2 and route[0] == "share":
            return self.share(route[1], body)
        return 404, {"result": False, "message": "not found"}


def make_server(service, port=0):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def send(self, status, data, kind):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)

        def reply(self, status, body):
            self.send(status, json.dumps(body).encode(), "application/json")

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path.startswith("/media/"):
                name = url.path[len("/media/"):]
                data = service.files.get(name)  # only the files made: no path reaches the disk
                if data is None:
                    return self.reply(404, {"result": False, "message": "not found"})
                kind = {"gif": "image/gif", "mp4": "video/mp4", "jpg": "image/jpeg"}[name.rsplit(".", 1)[1]]
                return self.send(200, data, kind)
            query = dict(urllib.parse.parse_qsl(url.query))
            self.reply(*service.answer("GET", url.path, query, None))

        do_HEAD = do_GET

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            try:
                length = int(self.headers.get("Content-Length") or 0)
            except ValueError:
                length = -1
            if length < 0 or length > BODY_MAX:
                self.close_connection = True
                return self.reply(413, {"result": False, "message": "body too large"})
            raw = self.rfile.read(length) if length else b""
            try:
                body = json.loads(raw) if raw else {}
            except ValueError:
                return self.reply(400, {"result": False, "message": "the body is not JSON"})
            self.reply(*service.answer("POST", url.path, dict(urllib.parse.parse_qsl(url.query)), body))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    service.base = f"http://127.0.0.1:{server.server_address[1]}"
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="where the pictures and recent GIFs are kept")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    args = parser.parse_args()
    key = os.environ.get("TOLM_FAKE_GIF_KEY", "")
    if not key:
        sys.exit("TOLM_FAKE_GIF_KEY: the app key, please")
    folder = os.path.abspath(args.folder)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    service = Service(folder, key, make_media(os.path.join(folder, "media")))
    server = make_server(service, args.port)
    if args.port_file:
        write_private(args.port_file, f"{server.server_address[1]}\n")
    print(f"GIF service on {service.base}", file=sys.stderr, flush=True)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
