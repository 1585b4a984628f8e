"""Measures the real clients side by side under Xvfb and prints the table;
see scripts/bench-side-by-side for what is measured and how."""
import argparse
import faulthandler
import json
import os
import shutil
import signal
import statistics
import sys
import tempfile
import threading
import time
import urllib.parse

import clients
import procs
import screen
from server import Server


def log(text):
    print(text, file=sys.stderr, flush=True)


def sliding(r):
    return r.method == "POST" and r.endpoint.endswith("/sync")


def every_room_known(requests, login, client):
    """When every room is known, and the server's own time for the requests
    that brought them. Ours: its first long poll after the widening answers
    (timeout above 0), and the widening answers' processing times. nheko: its
    first incremental /sync (it queues it once its list is built), and the
    initial /sync's processing time."""
    later = [r for r in requests if r.received >= login]
    if client == "nheko":
        syncs = [r for r in later if r.method == "GET" and r.endpoint.endswith("/v3/sync")]
        first = next((r for r in syncs if r.query("since")), None)
        if not first:
            return None, None
        initial = [r for r in syncs if not r.query("since") and r.received < first.received and r.seconds]
        return first.received, sum(r.seconds for r in initial)
    ours = [r for r in later if sliding(r)]
    steady = next((r for r in ours if (r.query("timeout") or "0") != "0"), None)
    if not steady:
        return None, None
    widening = [r for r in ours if r.received < steady.received and r.seconds is not None]
    return steady.received, sum(r.seconds for r in widening)


class Session:
    """One client's runs on one fresh server: a first sign-in on the cold
    server, a restart, idle, chats opened, incoming messages, then a first
    sign-in of a second device on the now warm server."""

    def __init__(self, args, make_client, label, index, work):
        self.args, self.label, self.index = args, label, index
        self.work = os.path.join(work, f"{label}-{index}")
        os.makedirs(self.work)
        self.xvfb = screen.Xvfb(os.path.join(self.work, "x"))
        self.client = make_client(self.work, self.xvfb)
        self.out = {}
        self.helper_peak = 0.0

    def shot(self, name):
        if self.args.keep:
            self.xvfb.screen.save(os.path.join(self.work, name + ".png"))

    def list_until(self, recorder, done, limit):
        """Records the list until done() and a still screen, dismissing what
        covers it."""
        deadline = time.time() + limit
        checked = 0
        while time.time() < deadline:
            self.client.cover()
            recorder.poll()
            if time.time() - checked > 0.2:
                checked = time.time()
                self.watch_helpers()
            if done() and recorder.stable_for(1.5):
                return True
            if not procs.alive(self.client.pid):
                raise RuntimeError(f"{self.label} ended")
            time.sleep(0.004)
        return False

    def watch_helpers(self):
        """The highest peak of a process the client started (the sign-in browser's)."""
        for p in procs.tree(self.client.pid)[1:]:
            peak = procs.peak_mb(p)
            if peak and peak > self.helper_peak:
                self.helper_peak = peak

    def wait_blank(self, limit=10):
        """Waits until the last window's list has left the screen."""
        deadline = time.time() + limit
        while time.time() < deadline and screen.bands(screen.text_lines(self.xvfb.screen.grab(self.client.list_box))):
            time.sleep(0.05)

    def sign_in(self, server, profile, cold):
        c = self.client
        server.log.mark()
        c.before_launch(server, profile, True)
        self.helper_peak = 0.0
        self.wait_blank()
        recorder = screen.Recorder(self.xvfb.screen, c.list_box, c.covered, skip_current=True)
        asked = time.time()
        c.launch(server, profile, True)
        # Timed from the program's exec: the harness's D-Bus session and
        # keyring before it are not the client's start.
        launched = c.exec_at
        self.out[f"harness_{'cold' if cold else 'warm'}"] = (launched - asked) * 1000
        if isinstance(c, clients.Ours):
            c.sign_in()
        known = {}

        def done():
            if "t" not in known and time.time() - known.get("checked", 0) > 0.25:
                known["checked"] = time.time()
                reqs = server.log.requests()
                login = next((r.received for r in reqs if r.endpoint.endswith("/login") and r.method == "POST"),
                             None)
                if login:
                    t, floor = every_room_known(reqs, login, c.name)
                    if t:
                        known.update(t=t, floor=floor, login=login)
            return "t" in known

        if not self.list_until(recorder, done, self.args.patience):
            raise RuntimeError(f"{self.label}: not every room known within {self.args.patience} s")
        quiet_at, cpu = procs.wait_quiet(c.pid, also=lambda: (c.cover(), recorder.poll(), self.watch_helpers()))
        recorder.poll()
        painted, rows = recorder.first_full()
        self.shot("signed-in-" + ("cold" if cold else "warm"))
        if self.args.keep:
            recorder.dump(os.path.join(self.work, "signed-in-" + ("cold" if cold else "warm") + ".frames"), launched)
        if painted is None:
            raise RuntimeError(f"{self.label}: no screenful of rows seen")
        kind = "cold" if cold else "warm"
        self.out[f"launch_{kind}"] = (painted - launched) * 1000
        self.out[f"login_{kind}"] = (painted - known["login"]) * 1000
        self.out[f"known_{kind}"] = (known["t"] - known["login"]) * 1000
        self.out[f"floor_{kind}"] = known["floor"] * 1000
        self.out[f"known_ratio_{kind}"] = (known["t"] - known["login"]) / known["floor"] if known["floor"] else None
        if cold:
            self.out["cpu_signin"] = cpu
            self.out["peak_signin"] = procs.peak_mb(c.pid)
            self.out["rss_signin"] = procs.rss_by_kind(c.pid)
            self.out["peak_helper"] = self.helper_peak or None
        log(f"  {self.label}: {kind} sign-in: painted {self.out[f'launch_{kind}']:.0f} ms after launch "
            f"({rows} bands of text), every room known {self.out[f'known_{kind}']:.0f} ms after /login "
            f"(server {self.out[f'floor_{kind}']:.0f} ms), quiet after {quiet_at - launched:.1f} s, CPU {cpu:.2f} s")

    def restart(self, server, profile):
        c = self.client
        self.wait_blank()
        recorder = screen.Recorder(self.xvfb.screen, c.list_box, c.covered, skip_current=True)
        asked = time.time()
        c.launch(server, profile, False)
        launched = c.exec_at
        self.out["harness_restart"] = (launched - asked) * 1000
        self.list_until(recorder, lambda: time.time() - launched > 2, 120)
        procs.wait_quiet(c.pid, also=lambda: (c.cover(), recorder.poll()))
        recorder.poll()
        painted, _ = recorder.first_full()
        self.shot("restarted")
        if self.args.keep:
            recorder.dump(os.path.join(self.work, "restarted.frames"), launched)
        self.out["restart"] = (painted - launched) * 1000 if painted else None
        self.out["peak_restart"] = procs.peak_mb(c.pid)
        self.out["rss_restart"] = procs.rss_by_kind(c.pid)
        log(f"  {self.label}: restart painted {self.out['restart'] or 0:.0f} ms after launch, "
            f"peak {self.out['peak_restart']:.0f} MB (the harness took {self.out['harness_restart']:.0f} ms "
            f"before the launch)")

    def idle(self, hidden):
        c = self.client
        if hidden:
            c.hide()
        time.sleep(2)
        cpu0, cs0, t0 = procs.cpu_seconds(c.pid), procs.switches(c.pid), time.time()
        time.sleep(self.args.idle)
        cpu1, cs1, t1 = procs.cpu_seconds(c.pid), procs.switches(c.pid), time.time()
        if hidden:
            c.show()
            time.sleep(1)
        kind = "hidden" if hidden else "shown"
        self.out[f"idle_cpu_{kind}"] = (cpu1 - cpu0) / (t1 - t0) * 100
        self.out[f"idle_cs_{kind}"] = procs.switches_between(cs0, cs1) / (t1 - t0)
        log(f"  {self.label}: idle {kind}: {self.out[f'idle_cpu_{kind}']:.3f}% of a core, "
            f"{self.out[f'idle_cs_{kind}']:.1f} switches/s")

    def open_chat(self, x, y):
        """Clicks at x, y and returns how long until the chat pane shows what
        it settles on."""
        c = self.client
        recorder = screen.Recorder(self.xvfb.screen, c.chat_box)
        recorder.poll()
        clicked = c.click(x, y)
        deadline = clicked + 20
        while time.time() < deadline and not (time.time() - clicked > 1 and recorder.stable_for(2)):
            recorder.poll()
            time.sleep(0.004)
        t = recorder.first_close(since=clicked)
        return (t - clicked) * 1000 if t else None

    def chats(self):
        c = self.client
        self.out["open_first"] = self.open_chat(*c.row(3))
        self.shot("chat-near")
        procs.wait_quiet(c.pid, quiet=2)
        # Further down: the list scrolled by the wheel, then a row clicked.
        x, y = c.row(4)
        c.wheel(x, y, 25)
        time.sleep(2)
        procs.wait_quiet(c.pid, quiet=2)
        self.out["open_far"] = self.open_chat(*c.row(5))
        self.shot("chat-far")
        procs.wait_quiet(c.pid, quiet=2)
        log(f"  {self.label}: chat open {self.out['open_first'] or 0:.0f} ms (near), "
            f"{self.out['open_far'] or 0:.0f} ms (further down)")

    def incoming(self, server):
        c = self.client
        friend = server.login("benchfriend", "bench sender")["access_token"]
        rooms = server.call("GET", "/_matrix/client/v3/joined_rooms", token=friend)["joined_rooms"]
        count = [0]

        def send(room, n):
            count[0] += 1
            server.call("PUT", f"/_matrix/client/v3/rooms/{urllib.parse.quote(room)}/send/m.room.message/"
                               f"b{time.time_ns()}{count[0]}",
                        {"msgtype": "m.text", "body": f"Incoming message {n}"}, token=friend)

        # The chat that gets a message goes to the top row, where it is
        # opened; which chat a click opened is read from the read marker
        # the client then posts (a click during a scroll may not land).
        send(rooms[0], 0)
        time.sleep(3)
        x, y = c.row(0)
        c.wheel(x, y, 40, up=True)
        opened = None
        time.sleep(3)
        server.log.mark()
        for _ in range(3):
            c.click(x, y)
            deadline = time.time() + 10
            while not opened and time.time() < deadline:
                time.sleep(0.5)
                marked = [urllib.parse.unquote(r.path.split("/rooms/", 1)[1].split("/", 1)[0])
                          for r in server.log.requests() if r.method == "POST" and "/rooms/" in r.path and
                          ("/read_markers" in r.path or "/receipt/" in r.path)]
                opened = next((m for m in marked if m in rooms), None)
            if opened:
                break
        if not opened:
            log(f"  {self.label}: no chat seen opened by the click; the messages go to the top row's chat")
            opened = rooms[0]
        other = next(r for r in rooms if r != opened)
        procs.wait_quiet(c.pid, quiet=2)
        self.shot("incoming-open")
        for kind, room in (("incoming_closed", other), ("incoming_open", opened)):
            # The rate of this very state (an open chat may have a caret blinking) is taken off.
            cpu0, t0 = procs.cpu_seconds(c.pid), time.time()
            time.sleep(5)
            rate = (procs.cpu_seconds(c.pid) - cpu0) / (time.time() - t0)
            cpu0, t0 = procs.cpu_seconds(c.pid), time.time()
            for n in range(self.args.messages):
                due = t0 + n / self.args.rate
                time.sleep(max(0.0, due - time.time()))
                send(room, n + 1)
            quiet_at, cpu1 = procs.wait_quiet(c.pid, quiet=2)
            self.out[kind] = ((cpu1 - cpu0) - rate * (quiet_at - t0)) / self.args.messages * 1000
            log(f"  {self.label}: {kind.replace('_', ' ')}: {self.out[kind]:.2f} ms CPU a message")
        self.shot("incoming-done")

    def run(self):
        server = Server(self.work, self.args.rooms)
        try:
            first = os.path.join(self.work, "device-1")
            steps = self.args.steps
            self.sign_in(server, first, cold=True)
            self.client.stop()
            self.restart(server, first)
            if "idle" in steps:
                self.idle(hidden=False)
                self.idle(hidden=True)
            if "chats" in steps:
                self.chats()
            if "incoming" in steps:
                self.incoming(server)
            self.client.stop()
            if "warm" in steps:
                self.sign_in(server, os.path.join(self.work, "device-2"), cold=False)
                self.client.stop()
        finally:
            self.client.stop()
            server.stop(os.path.join(self.work, "homeserver.log") if self.args.keep else None)
            if getattr(self.client, "pointer", None):
                self.client.pointer.close()
            self.xvfb.stop()
        return self.out


# The steps after the cold sign-in and the restart, which every run takes.
STEPS = ("idle", "chats", "incoming", "warm")

ROWS = [
    ("launch_cold", "launch → first screenful, cold server (ms)"),
    ("launch_warm", "launch → first screenful, warm server (ms)"),
    ("login_cold", "/login → first screenful, cold (ms)"),
    ("login_warm", "/login → first screenful, warm (ms)"),
    ("known_cold", "/login → every room known, cold (ms)"),
    ("floor_cold", "  server's time for those requests, cold (ms)"),
    ("known_ratio_cold", "  every room known / server's time, cold"),
    ("known_warm", "/login → every room known, warm (ms)"),
    ("floor_warm", "  server's time for those requests, warm (ms)"),
    ("known_ratio_warm", "  every room known / server's time, warm"),
    ("cpu_signin", "CPU until quiet after a first sign-in (s)"),
    ("peak_signin", "peak RSS, first sign-in (MB)"),
    ("peak_helper", "  its largest child process's peak (MB)"),
    ("restart", "restart → first screenful (ms)"),
    ("harness_restart", "  the harness's D-Bus and keyring before the exec (ms)"),
    ("peak_restart", "peak RSS, restart (MB)"),
    ("idle_cpu_shown", "idle, window shown (% of a core)"),
    ("idle_cs_shown", "idle, window shown (switches/s)"),
    ("idle_cpu_hidden", "idle, window hidden (% of a core)"),
    ("idle_cs_hidden", "idle, window hidden (switches/s)"),
    ("incoming_closed", "incoming message, chat not open (ms CPU)"),
    ("incoming_open", "incoming message, open chat (ms CPU)"),
    ("open_first", "chat open, one of the first rows (ms)"),
    ("open_far", "chat open, further down after scrolling (ms)"),
]


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def number(v):
    if v is None:
        return "—"
    if abs(v) >= 100:
        return f"{v:.0f}"
    if abs(v) >= 10:
        return f"{v:.1f}"
    return f"{v:.3f}" if abs(v) < 1 else f"{v:.2f}"


def ratio(a, b):
    if a is None or not b:
        return "—"
    r = a / b
    return f"{r:.2f}" if r >= 0.1 else f"{r:.3f}"


def table(results, runs):
    labels = [l for l in ("ours", "nheko", "before") if l in results]
    if "ours" not in labels:
        results = dict(results, ours=[])
        labels = ["ours"] + labels
    med = {l: {k: median([r.get(k) for r in results[l]]) for k, _ in ROWS} for l in labels}
    head = ["figure"] + labels
    if "nheko" in med:
        head.append("ours/nheko")
    if "before" in med:
        head.append("before/ours")
    lines = []
    for key, title in ROWS:
        row = [title] + [number(med[l][key]) for l in labels]
        if "nheko" in med:
            row.append(ratio(med["ours"][key], med["nheko"][key]))
        if "before" in med:
            row.append(ratio(med["before"][key], med["ours"][key]))
        lines.append(row)
    widths = [max(len(r[i]) for r in [head] + lines) for i in range(len(head))]
    fmt = lambda r: "  ".join(c.ljust(widths[0]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(r))
    out = [f"medians of {runs} runs each" + "".join(f"; {l}: {len(results[l])} runs done" for l in labels
                                                      if len(results[l]) != runs), fmt(head),
           "  ".join("-" * w for w in widths)]
    return "\n".join(out + [fmt(r) for r in lines])


def spread(results):
    """Each figure's lowest and highest run per client, to tell the noise."""
    labels = [l for l in ("ours", "nheko", "before") if results.get(l)]
    head = ["figure: lowest–highest run"] + labels
    lines = []
    for key, title in ROWS:
        row = [title]
        for l in labels:
            values = [r.get(key) for r in results[l] if r.get(key) is not None]
            row.append(f"{number(min(values))}–{number(max(values))}" if values else "—")
        lines.append(row)
    widths = [max(len(r[i]) for r in [head] + lines) for i in range(len(head))]
    fmt = lambda r: "  ".join(c.ljust(widths[0]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(r))
    return "\n".join([fmt(head), "  ".join("-" * w for w in widths)] + [fmt(r) for r in lines])


def memory(results):
    """Where each client's resident memory is once quiet after the first
    sign-in and after the restart (medians, MB), largest first."""
    labels = [l for l in ("ours", "nheko", "before") if results.get(l)]
    cols = [(l, key) for l in labels for key in ("rss_signin", "rss_restart")]
    med = {}
    for l, key in cols:
        maps = [r.get(key) for r in results[l] if r.get(key)]
        kinds = {k for m in maps for k in m}
        med[(l, key)] = {k: median([m.get(k, 0) for m in maps]) for k in kinds}
    kinds = sorted({k for m in med.values() for k in m}, key=lambda k: -max(m.get(k, 0) for m in med.values()))
    if not kinds:
        return ""
    head = ["resident memory by kind (MB)"] + [f"{l} {'sign-in' if k == 'rss_signin' else 'restart'}"
                                               for l, k in cols]
    lines = [[k] + [number(med[c].get(k)) for c in cols] for k in kinds]
    lines.append(["all"] + [number(sum(med[c].values())) for c in cols])
    widths = [max(len(r[i]) for r in [head] + lines) for i in range(len(head))]
    fmt = lambda r: "  ".join(c.ljust(widths[0]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(r))
    return "\n".join([fmt(head), "  ".join("-" * w for w in widths)] + [fmt(r) for r in lines])


def main():
    # Stopped from outside, it still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    faulthandler.register(signal.SIGUSR1)
    p = argparse.ArgumentParser()
    p.add_argument("--program")
    p.add_argument("--before")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--rooms", type=int, default=1000)
    p.add_argument("--idle", type=float, default=60)
    p.add_argument("--messages", type=int, default=100)
    p.add_argument("--rate", type=float, default=5)
    p.add_argument("--patience", type=float, default=300)
    p.add_argument("--no-nheko", action="store_true")
    p.add_argument("--keep", action="store_true")
    p.add_argument("--json")
    p.add_argument("--only", help="ours, nheko or before: that client alone")
    p.add_argument("--steps", type=lambda v: set(v.split(",")), default=set(STEPS),
                   help="after the cold sign-in and the restart, which of " + ",".join(STEPS) + " (all by default)")
    p.add_argument("--table-from", metavar="JSON", help="prints the tables of a run kept with --json")
    args = p.parse_args()
    if args.table_from:
        results = json.load(open(args.table_from))
        runs = max(len(v) for v in results.values())
        print(table(results, runs))
        print()
        print(spread(results))
        if memory(results):
            print()
            print(memory(results))
        return
    if not args.program:
        p.error("--program is needed")

    makers = [("ours", lambda w, x: clients.Ours(w, x, args.program, "ours"))]
    if args.no_nheko:
        log("side by side: nheko left out (--no-nheko)")
    elif not shutil.which("nheko"):
        log("side by side: nheko is not installed (apt-get install nheko), left out")
    else:
        makers.append(("nheko", lambda w, x: clients.Nheko(w, x)))
    if args.before:
        makers.append(("before", lambda w, x: clients.Ours(w, x, args.before, "before")))

    if args.only:
        makers = [m for m in makers if m[0] == args.only]
    work = tempfile.mkdtemp(prefix="tolm-side-by-side.")
    results = {label: [] for label, _ in makers}
    started = time.time()
    try:
        for i in range(args.runs):
            # Taken in turns, so a slow patch of the machine falls on all.
            for label, make in makers:
                log(f"side by side: {label}, run {i + 1} of {args.runs}")
                session = None
                try:
                    session = Session(args, make, label, i + 1, work)
                    session.run()
                except Exception as e:  # a failed step leaves the figures taken before it
                    log(f"side by side: {label}, run {i + 1} failed: {e}")
                if session and session.out:
                    results[label].append(session.out)
    finally:
        if args.keep:
            log(f"side by side: kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    print(table(results, args.runs))
    print()
    print(spread(results))
    if memory(results):
        print()
        print(memory(results))
    print(f"({(time.time() - started) / 60:.0f} min)")


if __name__ == "__main__":
    main()
