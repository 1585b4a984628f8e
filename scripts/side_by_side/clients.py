"""The clients side by side: ours (the program, signing in through its login
screen and the loopback sign-in page) and nheko (Debian's package, started
with a fresh device's token, as it has no sign-in page for this server).

Each runs in a D-Bus session of its own with an unlocked gnome-keyring (where
both keep their access token), in a private home, on a private X server.
Where things are on screen is given per client for its window at its size
on a 1400x900 screen (no window manager, so windows open at 0,0).
"""
import ctypes
import os
import signal
import subprocess
import time

import procs
import screen

# The pid file gets the process's id and the time just before it becomes
# the client, so the client's own start is timed from its exec, without the
# D-Bus session and the keyring the harness starts first.
WRAPPER = """#!/bin/sh
eval "$(printf bench | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
at=$(date +%s.%N)
echo "$$ $at" > "$1"
shift
exec "$@"
"""


class Pointer:
    """Moves and clicks the pointer through XTest on a connection of its own,
    so a click reaches the X server at once: xdotool, a process a click,
    takes 0.1-0.3 s to start and end on a busy machine, and a screen read
    only after it returned saw the client's answer that late."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in (self.x11.XFlush, self.x11.XCloseDisplay):
            f.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"no X connection to {display}")

    def click(self, x, y):
        """Returns the time the press and release were flushed to the server.
        The pointer goes there a moment before, so what its moving changes
        on screen (the cursor, a hover) comes before that time."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.15)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XFlush(self.dpy)
        return time.time()

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


def xdo(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


class Client:
    name = ""
    # Boxes are (left, top, right, bottom) on screen.
    list_box = chat_box = None
    row_x = row_top = row_pitch = 0

    def __init__(self, work, xvfb):
        self.work, self.xvfb = work, xvfb
        self.session = None
        self.pid = None
        # When the client's program was started (its exec), wall clock.
        self.exec_at = None
        os.makedirs(work, exist_ok=True)
        self.wrapper = os.path.join(work, "run.sh")
        with open(self.wrapper, "w") as f:
            f.write(WRAPPER)
        os.chmod(self.wrapper, 0o700)

    def environment(self, profile):
        home = os.path.join(profile, "home")
        run = os.path.join(profile, "run")
        for d in (home, run):
            os.makedirs(d, mode=0o700, exist_ok=True)
        return dict(os.environ, HOME=home, DISPLAY=self.xvfb.display, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                    XDG_RUNTIME_DIR=run, QT_QPA_PLATFORM="xcb")

    def start(self, profile, command, env):
        """Starts the command in its session; returns once it is the
        process self.pid, with self.exec_at the time of its exec."""
        pid_file = os.path.join(profile, "pid")
        if os.path.exists(pid_file):
            os.remove(pid_file)
        log = open(os.path.join(profile, "output.log"), "a")
        self.session = subprocess.Popen(["dbus-run-session", "--", self.wrapper, pid_file, *command], env=env,
                                        stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        start_new_session=True)
        deadline = time.time() + 20
        while time.time() < deadline:
            if os.path.exists(pid_file) and os.path.getsize(pid_file) > 0:
                with open(pid_file) as f:
                    written = f.read()
                if written.endswith("\n"):
                    pid, at = written.split()
                    self.pid, self.exec_at = int(pid), float(at)
                    return
            if self.session.poll() is not None:
                break
            time.sleep(0.01)
        raise RuntimeError(f"{self.name} did not start; see {profile}/output.log")

    def stop(self):
        if not self.session:
            return
        # The client first, so it ends its work while its D-Bus session still runs.
        try:
            os.kill(self.pid, signal.SIGTERM)
        except OSError:
            pass
        deadline = time.time() + 15
        while time.time() < deadline and procs.alive(self.pid):
            time.sleep(0.05)
        if procs.alive(self.pid):
            try:
                os.kill(self.pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            os.killpg(self.session.pid, signal.SIGTERM)
        except OSError:
            pass
        try:
            self.session.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.session.pid, signal.SIGKILL)
            self.session.wait()
        self.session = self.pid = self.exec_at = None

    def windows(self):
        return [w for w in xdo(self.xvfb.display, "search", "--onlyvisible", "--pid", str(self.pid), "").split() if w]

    def hide(self):
        """Hides the window as a tray or a minimised window does (no window
        manager here): unmapped, it gets no expose events."""
        self.hidden = self.windows()
        for w in self.hidden:
            xdo(self.xvfb.display, "windowunmap", w)

    def show(self):
        for w in getattr(self, "hidden", []):
            xdo(self.xvfb.display, "windowmap", w)
        self.hidden = []

    def click(self, x, y):
        """Clicks at x, y; returns when the click went to the X server."""
        if not getattr(self, "pointer", None):
            self.pointer = Pointer(self.xvfb.display)
        return self.pointer.click(x, y)

    def wheel(self, x, y, steps, up=False):
        xdo(self.xvfb.display, "mousemove", str(x), str(y), "click", "--repeat", str(steps), "--delay", "30",
            "4" if up else "5")

    def row(self, i):
        return self.row_x, self.row_top + i * self.row_pitch

    def cover(self):
        """Dismisses what stands in front of the list; whether it did."""
        return False

    def covered(self):
        return False

    def before_launch(self, server, profile, first):
        pass

    def after_launch(self):
        pass


class Ours(Client):
    name = "ours"
    # The list column of the desktop home, the message area of the chat pane
    # (above its composer) and the login screen's sign-in button.
    list_box = (305, 257, 625, 728)
    chat_box = (640, 212, 1095, 712)
    button = (700, 522)
    button_box = (560, 500, 840, 540)
    row_x, row_top, row_pitch = 470, 285, 62

    def __init__(self, work, xvfb, program, label="ours"):
        super().__init__(work, xvfb)
        self.program, self.name = program, label

    def launch(self, server, profile, first):
        env = self.environment(profile)
        env.update(TOLM_HOMESERVER_URI=server.base, TOLM_SERVER_NAME=server.env["TOLM_HS_SERVER_NAME"],
                   TOLM_CHAT_HOST=server.base, TOLM_SIGN_IN_HOST=server.sign_in_host)
        if os.getuid() == 0:
            # The in-app browser's sandbox refuses to run as root.
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        self.start(profile, [self.program], env)

    def sign_in(self, limit=60):
        """Presses the login screen's sign-in button once it is painted; the
        loopback sign-in page answers at once with the app's link, so the
        sign-in window needs no click. Returns when it clicked."""
        deadline = time.time() + limit
        while time.time() < deadline:
            before = self.xvfb.screen.grab(self.button_box)
            if not screen.bands(screen.text_lines(before)):
                time.sleep(0.01)
                continue
            clicked = time.time()
            self.click(*self.button)
            # A click that lands before the window takes input is lost: the
            # button then stands unchanged, and is pressed again.
            while time.time() < min(deadline, clicked + 3):
                if self.xvfb.screen.grab(self.button_box) != before:
                    return clicked
                time.sleep(0.05)
        raise RuntimeError(f"{self.name}: no sign-in button on screen, or no press taken")


class Nheko(Client):
    name = "nheko"
    list_box = (42, 87, 222, 560)
    chat_box = (226, 60, 1064, 556)
    row_x, row_top, row_pitch = 133, 112, 51
    # Its "Setup Encryption" dialog covers the list of a new device.
    popup_title = (400, 25, 660, 62)
    popup_cancel = (999, 561)

    def before_launch(self, server, profile, first):
        if not first:
            return
        answer = server.login(server.env["TOLM_BENCH_USER"], "nheko bench")
        config = os.path.join(profile, "home", ".config", "nheko")
        os.makedirs(config, mode=0o700, exist_ok=True)
        with open(os.path.join(config, "nheko.conf"), "w") as f:
            f.write("[auth]\naccess_token=%s\nhome_server=%s\nuser_id=%s\ndevice_id=%s\n"
                    % (answer["access_token"], server.base, answer["user_id"], answer["device_id"]))

    def launch(self, server, profile, first):
        self.start(profile, ["nheko"], self.environment(profile))

    def covered(self):
        return bool(screen.bands(screen.text_lines(self.xvfb.screen.grab(self.popup_title))))

    def cover(self):
        # Once a second at most: the dialog takes a moment to go.
        if time.time() - getattr(self, "_cancelled", 0) > 1 and self.covered():
            self._cancelled = time.time()
            self.click(*self.popup_cancel)
            return True
        return False
