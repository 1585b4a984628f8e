"""Polls of the fake Telegram bridge: the polls it posted (the seeded ones of
the portals and those made through vantor/polls/create) are remembered by
their event id with their answers, and every user's votes are counted and
stored, so results and votes answer as Telegram would. An event id the
bridge never posted keeps the canned poll with options "1" and "2"."""
import threading

from .matrix import quote

LOCK = threading.Lock()

POLLS = {}  # event id -> the poll as posted (see content())

# Voters that others cast on a seeded answer, by its position.
OTHERS = [2, 1, 3, 0, 1, 2, 1, 0, 2, 1, 0, 1]

# The Telegram people who cast the others' votes (the first two are the
# seeded groups' people), each on one answer.
OTHER_PEOPLE = (("700000001", "Mikhail Orlov"), ("700000002", "Olga Sokolova"), ("700000003", "Anna Petrova"),
                ("700000004", "Pavel Smirnov"), ("700000005", "Elena Volkova"), ("700000006", "Dmitry Kuznetsov"),
                ("700000007", "Irina Lebedeva"), ("700000008", "Sergey Morozov"))


def content(poll_id, question, answers, multiple=False, quiz=False, public=True, correct=None, solution=None):
    """The message content of a poll the bridge posts; a quiz's right option
    and explanation ride along under a key of the fake's own, so that a poll
    posted by another process (the demo's seed) is learnt when first asked."""
    posted = {
        "msgtype": "m.text",
        "body": ("Quiz: " if quiz else "Poll: ") + question,
        "com.vantor.tg_service": {"kind": "poll", "question": question, "quiz": quiz},
        "com.vantor.tg_poll": {"id": poll_id, "question": question,
                               "answers": [{"option": str(i), "text": t} for i, t in enumerate(answers)],
                               "multiple": bool(multiple), "quiz": bool(quiz), "public": bool(public)},
    }
    if quiz and correct is not None:
        posted[FAKE_KEY] = {"correct": correct, "solution": solution}
    return posted


FAKE_KEY = "com.vantor.fake_quiz"


def learn(session, room_id, event_id):
    """Learns a poll posted in the room but not by this process; None when
    the event is no poll (or cannot be read)."""
    if known(event_id) is not None or session is None or not room_id:
        return known(event_id)
    try:
        event = session.call("GET", f"/_matrix/client/v3/rooms/{quote(room_id)}/event/{quote(event_id)}")
    except Exception:
        return None
    posted = event.get("content") if isinstance(event, dict) else None
    if not isinstance(posted, dict) or not isinstance(posted.get("com.vantor.tg_poll"), dict):
        return None
    extra = posted.get(FAKE_KEY) if isinstance(posted.get(FAKE_KEY), dict) else {}
    remember(event_id, posted, correct=extra.get("correct"), solution=extra.get("solution"))
    return known(event_id)


def remember(event_id, posted, correct=None, solution=None, others=True):
    """Keeps a posted poll; correct is the quiz's right option id."""
    poll = posted["com.vantor.tg_poll"]
    with LOCK:
        POLLS[event_id] = {
            "options": [a["option"] for a in poll["answers"]],
            "multiple": poll.get("multiple", False), "quiz": poll.get("quiz", False),
            "correct": correct, "solution": solution, "closed": False,
            "others": {a["option"]: (OTHERS[i % len(OTHERS)] if others else 0)
                       for i, a in enumerate(poll["answers"])},
            "votes": {},  # user id -> option ids
            "people": {},  # user id -> the Telegram person who voted
        }


def known(event_id):
    with LOCK:
        return POLLS.get(event_id)


def results(user_id, event_id, canned):
    """The results of a poll for a user; canned answers an unknown event."""
    poll = known(event_id)
    if poll is None:
        return canned(event_id)
    with LOCK:
        mine = poll["votes"].get(user_id, [])
        answers = []
        # Each of the others voted once; so does each user with a vote.
        total = sum(poll["others"].values()) + sum(1 for v in poll["votes"].values() if v)
        for option in poll["options"]:
            votes = poll["others"][option] + sum(1 for v in poll["votes"].values() if option in v)
            entry = {"option": option, "voters": votes, "chosen": option in mine}
            # A quiz tells its right answer once the user answered.
            if poll["quiz"] and mine:
                entry["correct"] = option == poll["correct"]
            answers.append(entry)
        answer = {"event_id": event_id, "total": total, "answers": answers, "closed": poll["closed"],
                  "recent": [{"name": "Mikhail Orlov"}, {"name": "Olga Sokolova"}]}
        if poll["quiz"] and mine and poll["solution"]:
            answer["solution"] = poll["solution"]
        return answer


def vote(user_id, event_id, options, person=None):
    """None when stored; else (status, errcode, text) of the refusal. An
    empty list takes the vote back. person: the user's Telegram person
    ({peer, name, mxid}), listed among the voters."""
    poll = known(event_id)
    if poll is None:
        return None
    with LOCK:
        if poll["closed"]:
            return 403, "VANTOR.POLL_CLOSED", "The poll is closed"
        if any(o not in poll["options"] for o in options) or len(set(options)) != len(options):
            return 400, "VANTOR.POLL_OPTIONS", "No such option"
        if len(options) > 1 and not poll["multiple"]:
            return 400, "VANTOR.POLL_OPTIONS", "One answer only"
        if poll["quiz"] and poll["votes"].get(user_id):
            return 400, "VANTOR.POLL_OPTIONS", "A quiz answer stays"
        poll["votes"][user_id] = list(options)
        if options and person:
            poll["people"][user_id] = dict(person)
        else:
            poll["people"].pop(user_id, None)
    return None


def voters(event_id, option, ghost):
    """Who voted for an option of a known poll, the users first (latest
    first), then the others; None for a poll the bridge never posted.
    ghost(peer) is the Matrix id of a Telegram person's ghost."""
    poll = known(event_id)
    if poll is None:
        return None
    with LOCK:
        if option not in poll["options"]:
            return []
        out = []
        for user in reversed(list(poll["votes"])):
            person = poll["people"].get(user)
            if option in poll["votes"][user] and person:
                out.append({"peer": str(person["peer"]), "option": option, "name": person.get("name", ""),
                            **({"mxid": person["mxid"]} if person.get("mxid") else {})})
        # The others of each answer are people of their own.
        start = sum(poll["others"][o] for o in poll["options"][:poll["options"].index(option)])
        for k in range(poll["others"][option]):
            peer, name = OTHER_PEOPLE[(start + k) % len(OTHER_PEOPLE)]
            out.append({"peer": peer, "option": option, "name": name, "mxid": ghost(peer)})
        return out
