"""The media of the fake bridge's stories: a 9:16 picture per story in a
colour of its own, and, where the bridge was given a folder for them
(--story-media, the demo's), short test videos made once with GStreamer
and kept there (none where GStreamer cannot make them: those stories are
then photos, as they all are without the folder)."""
import os
import shutil
import subprocess
import tempfile
import threading


FOLDER = None  # set by use_folder
PATTERNS = {12: "ball", 32: "smpte"}  # video stories by id, and the test picture they move
_lock = threading.Lock()
_videos = {}


def _png(w, h, rgb):
    from .telegram_routes import png  # the one PNG writer of the fake
    return png(w, h, rgb)


def photo(story_id):
    """A portrait picture whose colour tells the stories apart."""
    n = int(story_id) if str(story_id).isdigit() else 0
    rgb = ((n * 67) % 200 + 30, (n * 131) % 200 + 30, (n * 29) % 200 + 30)
    return _png(180, 320, rgb)


def _make(path, pattern):
    """Three seconds of a moving test picture, written to a temporary name first."""
    gst = shutil.which("gst-launch-1.0")
    if not gst:
        return False
    os.makedirs(FOLDER, mode=0o700, exist_ok=True)
    fd, part = tempfile.mkstemp(prefix=".video-", suffix=".mp4", dir=FOLDER)
    os.close(fd)
    encoders = (["x264enc", "tune=zerolatency", "speed-preset=ultrafast"], ["openh264enc"])
    for encoder in encoders:
        args = [gst, "-q", "videotestsrc", "num-buffers=90", f"pattern={pattern}", "!",
                "video/x-raw,width=360,height=640,framerate=30/1", "!", "videoconvert", "!", *encoder, "!",
                "h264parse", "!", "mp4mux", "!", "filesink", f"location={part}"]
        try:
            done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)
        except (OSError, subprocess.SubprocessError):
            continue
        if done.returncode == 0 and os.path.getsize(part) > 0:
            os.replace(part, path)
            return True
    try:
        os.unlink(part)
    except OSError:
        pass
    return False


def use_folder(folder):
    """Where the videos are made and kept; then they are made in the background."""
    global FOLDER
    FOLDER = folder
    prepare()


def _prepare():
    for pattern in sorted(set(PATTERNS.values())):
        path = os.path.join(FOLDER, f"{pattern}.mp4")
        if not os.path.isfile(path):
            _make(path, pattern)


def prepare():
    """Makes the missing videos in the background; until they are there their stories are photos."""
    if not FOLDER:
        return
    with _lock:
        if _videos.get("started"):
            return
        _videos["started"] = True
    threading.Thread(target=_prepare, name="story-videos", daemon=True).start()


def video(story_id):
    """The bytes of a video story, or None when it is a photo here (or not made yet)."""
    pattern = PATTERNS.get(int(story_id)) if str(story_id).isdigit() else None
    if not pattern or not FOLDER:
        return None
    path = os.path.join(FOLDER, f"{pattern}.mp4")
    with _lock:
        if pattern in _videos:
            return _videos[pattern]
        if not os.path.isfile(path):
            return None
        try:
            with open(path, "rb") as f:
                _videos[pattern] = f.read()
        except OSError:
            return None
        return _videos[pattern]


def is_video(story_id):
    return video(story_id) is not None
