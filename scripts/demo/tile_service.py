#!/usr/bin/env python3
"""The demo's loopback stand-in of the map tile server: 256-pixel PNG tiles
at /<zoom>/<column>/<row>.png, drawn here (a ground with a grid, land and
water by a simple pattern, and the tile's zoom, column and row written in
it), never fetched.

    tile_service.py [--port N] [--port-file F]

Only whole numbers inside the world (zoom 0 to 19, column and row below
2^zoom) name a tile; anything else is 404. Listens on 127.0.0.1 only
(port N, else a free one, written to F with mode 0600 once it listens).
Stops on SIGTERM/SIGINT.
"""
import argparse
import http.server
import math
import os
import re
import signal
import struct
import sys
import threading
import zlib

SIDE = 256
TILE_PATH = re.compile(r"^/([0-9]{1,2})/([0-9]{1,7})/([0-9]{1,7})\.png$")
CACHED = {}
CACHED_MAX = 512
LOCK = threading.Lock()

# A 3 × 5 font of the digits and "/", one row of bits per line.
GLYPHS = {
    "0": ("111", "101", "101", "101", "111"), "1": ("010", "110", "010", "010", "111"),
    "2": ("111", "001", "111", "100", "111"), "3": ("111", "001", "111", "001", "111"),
    "4": ("101", "101", "111", "001", "001"), "5": ("111", "100", "111", "001", "111"),
    "6": ("111", "100", "111", "101", "111"), "7": ("111", "001", "010", "010", "010"),
    "8": ("111", "101", "111", "101", "111"), "9": ("111", "101", "111", "001", "111"),
    "/": ("001", "001", "010", "100", "100"),
}


def write_private(path, data):
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(data)
    os.replace(tmp, path)


def png(rows):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def land(z, x, y, px, py):
    """Land or water at a pixel, from world coordinates: smooth blobs that
    line up across tiles and zooms."""
    n = 1 << z
    wx = (x + px / SIDE) / n
    wy = (y + py / SIDE) / n
    v = (math.sin(wx * 23.0) + math.sin(wy * 17.0 + wx * 5.0) + math.sin((wx + wy) * 11.0)) / 3
    return v > -0.15


def tile(z, x, y):
    water = (170, 205, 230)
    ground = (236, 232, 220)
    grid = (205, 198, 182)
    ink = (90, 90, 110)
    rows = []
    for py in range(SIDE):
        row = bytearray()
        for px in range(SIDE):
            # Land and water in blocks of 8 pixels keep the drawing quick.
            c = ground if land(z, x, y, px - px % 8 + 4, py - py % 8 + 4) else water
            if px % 64 == 0 or py % 64 == 0:
                c = grid
            if px == 0 or py == 0:
                c = ink
            row += bytes(c)
        rows.append(row)
    label = f"{z}/{x}/{y}"
    scale = 4
    left, top = 12, 12
    for i, ch in enumerate(label):
        for gy, bits in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(bits):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px = left + (i * 4 + gx) * scale + dx
                        py = top + gy * scale + dy
                        if px < SIDE and py < SIDE:
                            rows[py][px * 3:px * 3 + 3] = bytes(ink)
    return png(rows)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        m = TILE_PATH.match(self.path)
        if not m:
            self.send_error(404)
            return
        z, x, y = (int(g) for g in m.groups())
        if z > 19 or x >= (1 << z) or y >= (1 << z):
            self.send_error(404)
            return
        key = (z, x, y)
        with LOCK:
            body = CACHED.get(key)
        if body is None:
            body = tile(z, x, y)
            with LOCK:
                if len(CACHED) >= CACHED_MAX:
                    CACHED.clear()
                CACHED[key] = body
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown, daemon=True).start())
    signal.signal(signal.SIGINT, lambda *_: threading.Thread(target=server.shutdown, daemon=True).start())
    if args.port_file:
        write_private(args.port_file, f"{server.server_address[1]}\n")
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
