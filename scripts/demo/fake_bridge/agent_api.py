"""The chat host's agent API under /api/agent/v1, as far as the demo and the
tests need it: the account, projects, conversations with their history,
preferences, and answers as server-sent events. An answer is written by a
thread of its own in fixed pieces a moment apart (deterministic Markdown: a
heading, a list and a code block), so a second connection can resume it and
a stop cancels it. Everything is kept in memory per user."""
import json
import os
import threading
import time
from datetime import datetime, timezone

from .common import error, reply as Reply

PATH = "/api/agent/v1"
# Seconds between two pieces of an answer; the tests may make it shorter.
TICK_S = float(os.environ.get("TOLM_FAKE_AGENT_TICK_MS", "250")) / 1000.0
HISTORY_LIMIT = 50

_lock = threading.Lock()
_users = {}  # user id -> Account


def _now():
    return datetime.now(timezone.utc).isoformat(timespec="seconds")


def answer_text(question):
    """The whole answer to a question, always the same for the same text."""
    first = (question.strip().splitlines() or [""])[0][:60] or "your files"
    return (f"## Answer\n\nYou asked: {first}\n\n"
            "- The first point\n- The second point\n- The third point\n\n"
            "```python\nprint(\"hello from the agent\")\n```\n\nThat is all.")


def pieces_of(text, size=12):
    return [text[i:i + size] for i in range(0, len(text), size)]


class Answer:
    """One answer being written; followers read what it has so far."""

    def __init__(self, chat, message_id, text):
        self.chat = chat
        self.id = message_id
        self.pieces = pieces_of(text)
        self.written = []
        self.state = "streaming"  # then "done" or "cancelled"
        self.changed = threading.Condition(_lock)

    def run(self):
        for piece in self.pieces:
            time.sleep(TICK_S)
            with _lock:
                if self.state != "streaming":
                    return
                self.written.append(piece)
                self.chat.answer_message["content"] = "".join(self.written)
                self.changed.notify_all()
        with _lock:
            if self.state == "streaming":
                self.state = "done"
                self.chat.finish()
            self.changed.notify_all()

    def cancel(self):
        """Stops the answer where it is; called with _lock held."""
        if self.state != "streaming":
            return
        self.state = "cancelled"
        self.chat.finish(cancelled=True)
        self.changed.notify_all()


class Chat:
    def __init__(self, chat_id, project_id):
        self.id = chat_id
        self.name = ""
        self.project_id = project_id
        self.pinned = False
        self.updated_at = _now()
        self.messages = []
        self.answer = None  # the running Answer
        self.answer_message = None

    def finish(self, cancelled=False):
        if self.answer_message is not None:
            self.answer_message["streaming_state"] = "cancelled" if cancelled else "done"
            self.answer_message["content"] = "".join(self.answer.written) if cancelled else "".join(self.answer.pieces)
        self.answer = None
        self.answer_message = None
        self.updated_at = _now()

    def json(self):
        out = {"id": self.id, "name": self.name, "project_id": self.project_id, "pinned": self.pinned,
               "updated_at": self.updated_at, "messages_count": len(self.messages)}
        if self.messages:
            last = self.messages[-1]
            out["last_message"] = {"text": last["content"], "role": last["role"], "created_at": last["created_at"]}
        return out


class Account:
    def __init__(self):
        self.projects = [{"id": "default", "name": "General"}]
        self.chats = {}
        self.order = []  # chat ids, oldest first
        self.next = 0
        self.points = 1000
        self.preferences = {"agent_name": "Vantor", "user_address": "", "interests": ""}

    def new_id(self, prefix):
        self.next += 1
        return f"{prefix}{self.next}"

    def project_json(self, project):
        count = sum(1 for c in self.chats.values() if c.project_id == project["id"])
        return dict(project, conversations_count=count)


def _account(user):
    if user not in _users:
        _users[user] = Account()
    return _users[user]


def handle(handler, req):
    """Answers one request; writes streams itself and then answers None."""
    s = req.segments
    with _lock:
        acc = _account(req.user_id)
        reply = _plain(acc, req, s)
    if reply is not None:
        return reply
    if req.method == "POST" and len(s) == 3 and s[0] == "conversations" and s[2] == "messages":
        return _send(handler, acc, req, s[1])
    if req.method == "GET" and len(s) == 2 and s[0] == "stream":
        with _lock:
            chat = acc.chats.get(s[1])
            answer = chat.answer if chat else None
        if answer is None:
            return error(404, "M_NOT_FOUND", "nothing is running")
        _follow(handler, answer, [], resumed=True)
        return None
    return error(404, "M_UNRECOGNIZED", "Unrecognized request")


def _plain(acc, req, s):
    m, body = req.method, req.body if isinstance(req.body, dict) else {}
    if s == ["me"] and m == "GET":
        return Reply(200, {"role": "pro", "points": {"points_remaining": acc.points, "points_limit": 1000}})
    if s == ["preferences"]:
        if m == "GET":
            return Reply(200, acc.preferences)
        if m == "PUT":
            for key in ("agent_name", "user_address", "interests"):
                if isinstance(body.get(key), str):
                    acc.preferences[key] = body[key]
            return Reply(200, acc.preferences)
    if s == ["projects"]:
        if m == "GET":
            return Reply(200, [acc.project_json(p) for p in acc.projects])
        if m == "POST":
            name = body.get("name")
            if not isinstance(name, str) or not name.strip():
                return Reply(400, {"error": "name required"})
            project = {"id": acc.new_id("p"), "name": name.strip()}
            acc.projects.append(project)
            return Reply(200, acc.project_json(project))
    if len(s) == 2 and s[0] == "projects":
        project = next((p for p in acc.projects if p["id"] == s[1]), None)
        if project is None:
            return Reply(404, {"error": "no such project"})
        if m == "PUT":
            if isinstance(body.get("name"), str) and body["name"].strip():
                project["name"] = body["name"].strip()
            return Reply(204, raw=b"")
        if m == "DELETE":
            if project["id"] == "default":
                return Reply(400, {"error": "the general project stays"})
            acc.projects.remove(project)
            for chat in acc.chats.values():
                if chat.project_id == project["id"]:
                    chat.project_id = "default"
            return Reply(204, raw=b"")
    if s == ["conversations"]:
        if m == "GET":
            return Reply(200, [acc.chats[i].json() for i in reversed(acc.order)])
        if m == "POST":
            project_id = body.get("project_id") if isinstance(body.get("project_id"), str) else "default"
            if not any(p["id"] == project_id for p in acc.projects):
                return Reply(404, {"error": "no such project"})
            chat = Chat(acc.new_id("c"), project_id)
            acc.chats[chat.id] = chat
            acc.order.append(chat.id)
            return Reply(200, chat.json())
    if len(s) in (2, 3) and s[0] == "conversations" and not (len(s) == 3 and s[2] == "messages"):
        chat = acc.chats.get(s[1])
        if chat is None:
            return Reply(404, {"error": "no such conversation"})
        if len(s) == 3:
            if s[2] == "pin" and m == "PUT":
                chat.pinned = not chat.pinned
                return Reply(204, raw=b"")
            return None
        if m == "GET":
            return Reply(200, _history(chat, req.query))
        if m == "PUT":
            if isinstance(body.get("name"), str):
                chat.name = body["name"]
            if isinstance(body.get("project_id"), str):
                if not any(p["id"] == body["project_id"] for p in acc.projects):
                    return Reply(404, {"error": "no such project"})
                chat.project_id = body["project_id"]
            return Reply(204, raw=b"")
        if m == "DELETE":
            if chat.answer is not None:
                chat.answer.cancel()
            del acc.chats[chat.id]
            acc.order.remove(chat.id)
            return Reply(204, raw=b"")
    if len(s) == 2 and s[0] == "stream" and m == "DELETE":
        chat = acc.chats.get(s[1])
        if chat and chat.answer is not None:
            chat.answer.cancel()
        return Reply(204, raw=b"")
    return None


def _history(chat, query):
    q = dict(query)
    try:
        limit = max(1, min(HISTORY_LIMIT, int(q.get("limit", HISTORY_LIMIT))))
    except ValueError:
        limit = HISTORY_LIMIT
    messages = chat.messages
    before = q.get("before")
    if before is not None:
        at = next((i for i, msg in enumerate(messages) if msg["id"] == before), len(messages))
        messages = messages[:at]
    page = messages[-limit:]
    out = chat.json()
    out["messages"] = [dict(msg) for msg in page]
    out["has_more"] = len(messages) > len(page)
    return out


def _send(handler, acc, req, chat_id):
    body = req.body if isinstance(req.body, dict) else {}
    with _lock:
        chat = acc.chats.get(chat_id)
        if chat is None:
            return Reply(404, {"error": "no such conversation"})
        if chat.answer is not None:
            return Reply(409, {"error": "still answering"})
        text = body.get("content") if isinstance(body.get("content"), str) else ""
        files, saved = [], []
        for item in body.get("attachments") or []:
            if not isinstance(item, dict) or not isinstance(item.get("media"), str):
                continue
            name = item.get("name") if isinstance(item.get("name"), str) else "file"
            saved_name = f"{acc.new_id('f')}_{name}"
            files.append({"name": name, "saved_name": saved_name, "is_image": item.get("image") is True,
                          **({"type": item["type"]} if isinstance(item.get("type"), str) else {})})
            saved.append({"saved_name": saved_name, "media": item["media"]})
        if not text.strip() and not files:
            return Reply(400, {"error": "empty turn"})
        user_message = {"id": acc.new_id("m"), "role": "user", "content": text, "created_at": _now(),
                        "attachments": files, "streaming_state": "done"}
        chat.messages.append(user_message)
        answer_message = {"id": acc.new_id("m"), "role": "assistant", "content": "", "created_at": _now(),
                          "attachments": [], "streaming_state": "streaming"}
        chat.messages.append(answer_message)
        answer = Answer(chat, answer_message["id"], answer_text(text or "your files"))
        chat.answer, chat.answer_message = answer, answer_message
        acc.points = max(0, acc.points - 10)
        first = [("user_saved", {"id": user_message["id"]})]
        if saved:
            first.append(("attachments", saved))
        if not chat.name:
            chat.name = (text.strip().splitlines() or ["Files"])[0][:40] or "Files"
            first.append(("conversation_renamed", {"name": chat.name}))
    threading.Thread(target=answer.run, daemon=True).start()
    _follow(handler, answer, first, resumed=False)
    return None


def _event(name, payload):
    return f"event: {name}\ndata: {json.dumps(payload)}\n\n".encode()


def _follow(handler, answer, first, resumed):
    """Streams the answer from its start as far as it goes, then its end."""
    handler.close_connection = True
    handler.send_response(200)
    handler.send_header("Content-Type", "text/event-stream")
    handler.send_header("Cache-Control", "no-cache")
    handler.send_header("Transfer-Encoding", "chunked")
    handler.end_headers()
    try:
        for name, payload in first:
            handler.write_chunk(_event(name, payload))
        handler.write_chunk(_event("streaming_started", {"id": answer.id}))
        handler.write_chunk(b": the agent is writing\n\n")
        handler.write_chunk(_event("status", {"status": "writing"}))
        sent = 0
        while True:
            with _lock:
                while sent == len(answer.written) and answer.state == "streaming":
                    answer.changed.wait(timeout=5)
                    if sent == len(answer.written) and answer.state == "streaming":
                        break  # a comment line keeps the stream alive
                new = answer.written[sent:]
                sent += len(new)
                state = answer.state
            if new:
                handler.write_chunk(_event("token", {"content": "".join(new)}))
            elif state == "streaming":
                handler.write_chunk(b": still writing\n\n")
            if state == "done":
                handler.write_chunk(_event("done", {"content": "".join(answer.pieces)}))
                break
            if state == "cancelled":
                handler.write_chunk(_event("cancelled", {}))
                break
        handler.wfile.write(b"0\r\n\r\n")
        handler.wfile.flush()
    except OSError:
        pass  # the app went away; the answer goes on and can be resumed
