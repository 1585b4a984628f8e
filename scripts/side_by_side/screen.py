"""Reads what an Xvfb server shows, from the frame buffer file it keeps with
-fbdir (an XWD image the server draws into), without a round trip to it.

Frames are compared by their ink: a scan line of a region holds text when
enough neighbouring pixels differ sharply, which flat fills, gradients and
plain bars do not do.
"""
import hashlib
import mmap
import os
import signal
import struct
import subprocess
import time

from PIL import Image, ImageChops


class Xvfb:
    """A private X server; its number is chosen by the server (-displayfd)."""

    def __init__(self, folder, width=1400, height=900):
        os.makedirs(folder, exist_ok=True)
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-fbdir", folder], pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        with os.fdopen(read_fd) as r:
            self.display = ":" + r.readline().strip()
        self.screen = Screen(os.path.join(folder, "Xvfb_screen0"))

    def stop(self):
        self.screen.close()
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class Screen:
    def __init__(self, path):
        deadline = time.time() + 10
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.05)
        self.file = open(path, "rb")
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        head = struct.unpack(">25I", self.map[:100])
        header_size, depth, self.width, self.height = head[0], head[3], head[4], head[5]
        bits_per_pixel, self.stride, colours = head[11], head[12], head[19]
        if depth != 24 or bits_per_pixel != 32:
            raise RuntimeError("the X server's frame buffer is not 24-bit colour in 32-bit pixels")
        self.offset = header_size + colours * 12
        self.view = memoryview(self.map)[self.offset:self.offset + self.stride * self.height]

    def close(self):
        try:
            self.view.release()
            self.map.close()
            self.file.close()
        except (BufferError, ValueError):
            pass

    def grab(self, box=None):
        """The screen or a box of it (left, top, right, bottom) in grey."""
        # Shares the mapped memory: only the cropped box is copied.
        whole = Image.frombuffer("RGBX", (self.width, self.height), self.view, "raw", "RGBX", self.stride, 1)
        part = whole.crop(box) if box else whole.copy()
        return part.convert("L")

    def save(self, path):
        whole = Image.frombuffer("RGBX", (self.width, self.height), self.view, "raw", "BGRX", self.stride, 1)
        whole.convert("RGB").save(path)


def text_lines(image, edge=40, least=4):
    """Scan lines of a grey image that hold text (at least `least` sharp edges)."""
    w, h = image.size
    if w < 3:
        return [False] * h
    shifted = image.transform(image.size, Image.AFFINE, (1, 0, 1, 0, 1, 0))
    edges = ImageChops.difference(image, shifted).crop((0, 0, w - 1, h)).point(lambda v: 255 if v > edge else 0)
    # The mean of each line, which is 255 times its share of edges.
    means = edges.resize((1, h), Image.BOX).tobytes()
    limit = 255 * least / (w - 1)
    return [m >= limit for m in means]


def bands(lines, gap=2):
    """Runs of text lines (start, end), runs closer than gap merged."""
    out = []
    for y, ink in enumerate(lines):
        if not ink:
            continue
        if out and y - out[-1][1] <= gap:
            out[-1][1] = y + 1
        else:
            out.append([y, y + 1])
    return [tuple(b) for b in out]


def differing(a, b, level=40):
    """How many pixels of two grey images of one size differ clearly."""
    mask = ImageChops.difference(a, b).point(lambda v: 255 if v > level else 0)
    return int(sum(mask.resize((1, 1), Image.BOX).tobytes()) * a.size[0] * a.size[1] / 255)


class Recorder:
    """Keeps each distinct picture of a box with the time it was first seen."""

    def __init__(self, screen, box, covered=None, skip_current=False):
        self.screen, self.box = screen, box
        # A picture taken while something stands in front of the box is not kept.
        self.covered = covered or (lambda: False)
        self.frames = []  # (time, image)
        self.hidden = []  # times of pictures taken while covered
        self._last = None
        self._changed = time.time()
        self._covered = False
        if skip_current:
            # What the box shows now is from before (a window that went): not kept.
            self._last = hashlib.blake2b(screen.grab(box).tobytes(), digest_size=16).digest()

    def poll(self):
        image = self.screen.grab(self.box)
        now = time.time()
        digest = hashlib.blake2b(image.tobytes(), digest_size=16).digest()
        if digest != self._last:
            self._last = digest
            self._changed = now
            self._covered = self.covered()
            if not self._covered:
                self.frames.append((now, image))
                return True
            self.hidden.append(now)
        return False

    def dump(self, path, since):
        """Each picture's time from since and its bands of text, for a look afterwards."""
        lines = [(t, f"{len(bands(text_lines(image)))}") for t, image in self.frames]
        lines += [(t, "covered") for t in self.hidden]
        with open(path, "w") as f:
            for t, what in sorted(lines):
                f.write(f"{(t - since) * 1000:8.0f} ms {what}\n")

    def stable_for(self, seconds):
        """Whether the box has shown the same uncovered picture for seconds."""
        return bool(self.frames) and not self._covered and time.time() - self._changed >= seconds

    def last_change(self):
        return self.frames[-1][0] if self.frames else None

    def record(self, until, interval=0.004):
        """Polls until until() says stop (called after each poll)."""
        while True:
            self.poll()
            if until():
                return
            time.sleep(interval)

    def first_full(self, share=0.9):
        """The time of the first picture holding at least share of the last
        one's bands of text (the last picture is taken as settled)."""
        if not self.frames:
            return None, 0
        settled = len(bands(text_lines(self.frames[-1][1])))
        if settled == 0:
            return None, 0
        need = max(1, int(share * settled + 0.999))
        for t, image in self.frames:
            if len(bands(text_lines(image))) >= need:
                return t, settled
        return None, settled

    def first_close(self, since=None, share=0.1, floor=0.005):
        """The time of the first picture after since that is as good as the
        last one: it differs from it in at most share of what the first
        picture did (or a floor share of the box)."""
        if len(self.frames) < 2:
            return None
        first, last = self.frames[0][1], self.frames[-1][1]
        allowed = max(share * differing(first, last), floor * last.size[0] * last.size[1])
        for t, image in self.frames[1:]:
            if since is not None and t < since:
                continue
            if differing(image, last) <= allowed:
                return t
        return None
