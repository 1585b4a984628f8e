"""The fake Telegram bridge's media comments: a comment sent with an upload
keeps its media as the thread shows it; a media object with a bad field is
refused with 400 and adds nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "demo"))

from fake_bridge import telegram_routes  # noqa: E402
from fake_bridge.server import Request  # noqa: E402
from fake_bridge.state import Store  # noqa: E402

PHOTO = {"mxc": "mxc://localhost/AbC_1-2", "kind": "photo", "name": "sea.png", "mime": "image/png", "w": 64, "h": 48}


class StubFake:
    def __init__(self):
        self.store = Store()
        self.portals = None


def request(user="@me:localhost"):
    return Request("POST", "telegram", [], [("user_id", user)], {}, {}, user)


class CommentMediaCases(unittest.TestCase):
    def setUp(self):
        self.fake = StubFake()

    def send(self, body):
        body = dict({"room_id": "!news:localhost", "event_id": "$post"}, **body)
        return telegram_routes.comments_send(self.fake, request(), body)

    def thread(self):
        return telegram_routes.comments_list(self.fake, request(), {"room_id": "!news:localhost",
                                                                    "event_id": "$post"})["comments"]

    def test_kept_media(self):
        voice = {"mxc": "mxc://localhost/v1", "kind": "voice", "name": "rec.m4a", "mime": "audio/mp4",
                 "duration": 3, "waveform": [0, 512, 1024]}
        cases = [
            # (body, media the thread shows, text)
            ({"media": PHOTO}, PHOTO, ""),
            ({"media": PHOTO, "text": "The sea"}, PHOTO, "The sea"),
            ({"media": voice}, {k: v for k, v in voice.items() if k != "waveform"}, ""),
        ]
        for body, shown, text in cases:
            with self.subTest(body=body):
                answer = self.send(body)
                self.assertEqual(answer["comment"]["media"], shown)
                self.assertEqual(self.thread()[-1]["media"], shown)
                self.assertEqual(self.thread()[-1]["text"], text)

    def test_refused_media(self):
        cases = [
            dict(PHOTO, mxc="https://example.org/x.png"),
            dict(PHOTO, mxc="mxc://localhost/../x"),
            dict(PHOTO, kind="program"),
            dict(PHOTO, name="../../etc/passwd"),
            dict(PHOTO, name=""),
            dict(PHOTO, mime=5),
            dict(PHOTO, w=0),
            dict(PHOTO, h="48"),
            dict(PHOTO, duration=True),
            dict(PHOTO, waveform=[2000]),
            "photo",
        ]
        before = len(self.thread())
        for media in cases:
            with self.subTest(media=media):
                answer = self.send({"media": media})
                self.assertEqual(answer.status, 400)
        self.assertEqual(len(self.thread()), before)


if __name__ == "__main__":
    unittest.main()
