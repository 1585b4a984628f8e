"""The fake Telegram bridge's poll voters: a known poll lists the user who
voted (under the user's Telegram person, latest first) with the chosen
answer, then the others of that answer; taking the vote back removes the
user; an unknown poll keeps the canned page."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "demo"))

from fake_bridge import telegram_polls, telegram_routes  # noqa: E402
from fake_bridge.server import Request  # noqa: E402
from fake_bridge.state import Store, login_record  # noqa: E402


class StubHomeserver:
    server_name = "localhost"


class StubFake:
    def __init__(self):
        self.hs = StubHomeserver()
        self.store = Store()
        self.portals = None


def request(user, login="100200300"):
    return Request("POST", "telegram", [], [("user_id", user), ("login_id", login)], {}, {}, user)


class PollVotersCases(unittest.TestCase):
    def setUp(self):
        self.fake = StubFake()
        for user, login, name in (("@me:localhost", "100200300", "Demo User"),
                                  ("@friend:localhost", "100200301", "Friend")):
            self.fake.store.account("telegram", user).logins[login] = login_record(login, name)
        posted = telegram_polls.content("t-poll", "Which?", ["A", "B", "C"], public=True)
        telegram_polls.remember("$voters-poll", posted)

    def voters(self, user, option, login="100200300"):
        body = {"room_id": "!r:localhost", "event_id": "$voters-poll", "option": option, "limit": 50}
        return telegram_routes.poll_voters(self.fake, request(user, login), body)

    def vote(self, user, options, login="100200300"):
        body = {"room_id": "!r:localhost", "event_id": "$voters-poll", "options": options}
        return telegram_routes.poll_vote(self.fake, request(user, login), body)

    def test_voters_of_each_answer(self):
        me = {"peer": "100200300", "option": "1", "name": "Demo User", "mxid": "@me:localhost"}
        cases = [
            # (votes as (user, login, options), option asked, first voters, total)
            ([], "0", [], 2),
            ([("@me:localhost", "100200300", ["1"])], "1", [me], 2),
            ([("@me:localhost", "100200300", ["1"])], "0", [], 2),
            ([("@me:localhost", "100200300", ["1"]), ("@me:localhost", "100200300", [])], "1", [], 1),
            ([("@me:localhost", "100200300", ["1"]), ("@friend:localhost", "100200301", ["1"])], "1",
             [{"peer": "100200301", "option": "1", "name": "Friend", "mxid": "@friend:localhost"}, me], 3),
        ]
        for votes, option, first, total in cases:
            with self.subTest(votes=votes, option=option):
                self.setUp()
                for user, login, options in votes:
                    self.assertNotIn("errcode", str(self.vote(user, options, login)))
                page = self.voters("@me:localhost", option)
                self.assertEqual(page["total"], total)
                self.assertEqual(page["voters"][:len(first)], first)
                others = page["voters"][len(first):]
                self.assertTrue(all(v["peer"].startswith("7000000") and v["option"] == option for v in others))

    def test_others_of_different_answers_are_different_people(self):
        peers = [v["peer"] for o in ("0", "1", "2") for v in self.voters("@me:localhost", o)["voters"]]
        self.assertEqual(len(peers), len(set(peers)))

    def test_an_unknown_poll_keeps_the_canned_page(self):
        body = {"room_id": "!r:localhost", "event_id": "$never-posted", "option": "1", "limit": 50}
        page = telegram_routes.poll_voters(self.fake, request("@me:localhost"), body)
        self.assertEqual([v["name"] for v in page["voters"]], ["Mikhail Orlov", "Olga Sokolova"])


if __name__ == "__main__":
    unittest.main()
