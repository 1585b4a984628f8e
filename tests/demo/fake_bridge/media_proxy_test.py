"""The fake media proxy's ranges: a range asked gets 206 with its
Content-Range, an open range runs to the end, a suffix range gives the
file's end, a range past the end gets 416, no range gets the whole file,
and only files of the own server with a media id of the allowed form are
served."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "demo"))

from fake_bridge import media_proxy  # noqa: E402


class StubHomeserver:
    server_name = "localhost:8008"
    base = "http://127.0.0.1:1"


class StubFake:
    hs = StubHomeserver()


SIZE = 300 * 1024 + 100
DATA = bytes(i % 251 for i in range(SIZE))


class MediaProxyRanges(unittest.TestCase):
    def setUp(self):
        media_proxy._files[("localhost:8008", "clip")] = ("video/mp4", DATA)

    def ask(self, range_header=None, segments=("localhost:8008", "clip"), method="GET"):
        headers = {"Range": range_header} if range_header is not None else {}
        return media_proxy.handle(StubFake(), method, list(segments), headers, "token")

    def test_ranges(self):
        cases = [
            # (Range, status, Content-Range, first byte, length)
            ("bytes=0-99", 206, f"bytes 0-99/{SIZE}", 0, 100),
            ("bytes=100-", 206, f"bytes 100-{SIZE - 1}/{SIZE}", 100, SIZE - 100),
            (f"bytes={SIZE - 10}-", 206, f"bytes {SIZE - 10}-{SIZE - 1}/{SIZE}", SIZE - 10, 10),
            ("bytes=-50", 206, f"bytes {SIZE - 50}-{SIZE - 1}/{SIZE}", SIZE - 50, 50),
            (f"bytes=10-{SIZE * 3}", 206, f"bytes 10-{SIZE - 1}/{SIZE}", 10, SIZE - 10),
            (None, 200, None, 0, SIZE),
        ]
        for header, status, content_range, first, length in cases:
            with self.subTest(header=header):
                reply = self.ask(header)
                self.assertEqual(reply.status, status)
                self.assertEqual(reply.headers.get("Content-Range"), content_range)
                self.assertEqual(reply.headers.get("Accept-Ranges"), "bytes")
                self.assertEqual(reply.raw, DATA[first:first + length])

    def test_refusals(self):
        cases = [
            ("bytes=5-1", ("localhost:8008", "clip"), "GET", 416),
            (f"bytes={SIZE}-", ("localhost:8008", "clip"), "GET", 416),
            ("bytes=-0", ("localhost:8008", "clip"), "GET", 416),
            ("pages=1-2", ("localhost:8008", "clip"), "GET", 416),
            (None, ("elsewhere.test", "clip"), "GET", 404),
            (None, ("localhost:8008", "a.b"), "GET", 404),
            (None, ("localhost:8008", "x" * 256), "GET", 404),
            (None, ("localhost:8008", "clip", "more"), "GET", 404),
            (None, ("localhost:8008", "clip"), "POST", 405),
        ]
        for header, segments, method, status in cases:
            with self.subTest(header=header, segments=segments, method=method):
                self.assertEqual(self.ask(header, segments, method).status, status)
        self.assertEqual(self.ask("bytes=5-1").headers.get("Content-Range"), f"bytes */{SIZE}")

    def test_each_range_is_noted(self):
        del media_proxy.served[:]
        self.ask("bytes=0-9")
        self.ask("bytes=-5")
        self.assertEqual(media_proxy.served, [("localhost:8008", "clip", 0, 9),
                                              ("localhost:8008", "clip", SIZE - 5, SIZE - 1)])


if __name__ == "__main__":
    unittest.main()
