"""What the fake bridges know: per network and Matrix user, the logins (the
accounts connected), whether the bridge has the user's device (double
puppeting), and the login runs in progress. Logins and whether the bridge has
the device can be kept in a file (mode 0600) so a restarted demo still knows
them; the device's token and the runs are never written."""
import json
import os
import secrets
import threading
import time

NETWORKS = ("telegram", "whatsapp", "instagram")

# The states a login can be in, as the bridges report them.
STATE_EVENTS = ("CONNECTED", "BACKFILLING", "CONNECTING", "TRANSIENT_DISCONNECT", "BRIDGE_UNREACHABLE",
                "BAD_CREDENTIALS", "LOGGED_OUT", "UNKNOWN_ERROR")


def new_id(prefix):
    return prefix + secrets.token_hex(8)


def order_key(login_id):
    """Number order for digit ids, text order otherwise (digits first)."""
    if login_id.isdigit():
        return (0, len(login_id.lstrip("0") or "0"), login_id.lstrip("0"), login_id)
    return (1, 0, login_id, login_id)


class Account:
    """One Matrix user at one bridge."""

    def __init__(self):
        self.logins = {}          # login id -> login record (see login_record)
        self.double_puppet = False
        self.device_token = None  # the user's session the bridge made from a login token
        self.runs = {}            # login run id -> Run


def login_record(login_id, name="", phone="", username="", avatar=None, state_event="CONNECTED", error=None):
    record = {"id": login_id, "name": name, "profile": {"name": name, "phone": phone, "username": username},
              "state": {"state_event": state_event}}
    if avatar:
        record["profile"]["avatar"] = avatar
    if error:
        record["state"]["error"] = error
    return record


class Run:
    """One login in progress: its current step and what it gathered."""

    def __init__(self, flow, reconnect=None):
        self.id = new_id("login-")
        self.flow = flow
        self.reconnect = reconnect
        self.step = None
        self.action = None  # the route a step is answered on (user_input, cookies, ...)
        self.txn = None
        self.data = {}
        self.started = time.time()

    def next_txn(self):
        self.txn = secrets.token_hex(6)
        return self.txn


class Store:
    def __init__(self, path=None):
        self.lock = threading.RLock()
        self.path = path
        self.accounts = {n: {} for n in NETWORKS}
        if path and os.path.exists(path):
            self._load()

    def account(self, network, user_id):
        with self.lock:
            return self.accounts[network].setdefault(user_id, Account())

    def owner_of(self, network, login_id, other_than):
        """The Matrix user other than the given one that holds the login."""
        with self.lock:
            for user, account in self.accounts[network].items():
                if user != other_than and login_id in account.logins:
                    return user
        return None

    def logins_in_order(self, network, user_id):
        with self.lock:
            account = self.account(network, user_id)
            return [account.logins[k] for k in sorted(account.logins, key=order_key)]

    def reset(self, logins=True):
        with self.lock:
            for network in NETWORKS:
                for account in self.accounts[network].values():
                    account.runs.clear()
                    if logins:
                        account.logins.clear()
                        account.double_puppet = False
                        account.device_token = None
            if logins:
                self.accounts = {n: {} for n in NETWORKS}
            self.save()

    # ---- the file

    def _load(self):
        try:
            with open(self.path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            return
        if not isinstance(data, dict):
            return
        for network in NETWORKS:
            users = data.get(network)
            if not isinstance(users, dict):
                continue
            for user, entry in users.items():
                # A user's logins, or {"logins": [...], "double_puppet": bool}.
                logins = entry.get("logins") if isinstance(entry, dict) else entry
                if not isinstance(logins, list):
                    continue
                account = self.account(network, user)
                if isinstance(entry, dict):
                    account.double_puppet = entry.get("double_puppet") is True
                for login in logins:
                    if isinstance(login, dict) and isinstance(login.get("id"), str) and login["id"]:
                        account.logins[login["id"]] = login

    def save(self):
        if not self.path:
            return
        with self.lock:  # one writer at a time: they share the temporary name
            data = {n: {u: {"logins": list(a.logins.values()), "double_puppet": a.double_puppet}
                        for u, a in users.items() if a.logins or a.double_puppet}
                    for n, users in self.accounts.items()}
            tmp = self.path + ".tmp"
            fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(fd, "w") as f:
                json.dump(data, f, indent=1)
            os.replace(tmp, self.path)
