"""The loopback fake bridges (Telegram, WhatsApp, Instagram) for the demo and
the live tests.

    python3 scripts/demo/fake_bridge --homeserver URL --server-name NAME
            [--port N] [--port-file F] [--state F] [--no-portals] [--join-as-user]
            [--whatsapp-hold-ms MS] [--tunnel HOST:PORT=ADDR:PORT ...]
            [--instagram-site FOLDER] [--play-bots] [--story-media FOLDER]

Listens on 127.0.0.1 (port N, else a free one, written to F with mode 0600
once it listens). Secrets come from the environment, never the command
line: TOLM_FAKE_BRIDGE_JWT_SECRET (the home server's JWT login key, for the
bridges' bots and ghosts; without it no portal rooms are made) and
TOLM_FAKE_BRIDGE_CONTROL_TOKEN (the bearer token of the control API under
/_fake/; without it the control API refuses everything) and
TOLM_FAKE_BRIDGE_GIF_KEY (the app key of the GIF service that the chat host's
GIF configuration hands out; without it there is no GIF configuration).
--state keeps the logins in a file across runs. --play-bots answers what the
user writes in the demo bot's chats from the start (else from the first bot
chat the fake makes). Stops on SIGTERM/SIGINT.
"""
import argparse
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from fake_bridge.server import make_fake, make_server  # noqa: E402


def write_private(path, text):
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--homeserver", required=True, help="base address of the home server")
    parser.add_argument("--server-name", required=True, help="the domain of Matrix ids on it")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--state", help="a file that keeps the logins across runs")
    parser.add_argument("--no-portals", action="store_true", help="make no portal rooms")
    parser.add_argument("--join-as-user", action="store_true",
                        help="without the bridge's device of the user, join the user to new portals by JWT")
    parser.add_argument("--whatsapp-hold-ms", type=int, default=0,
                        help="how long a WhatsApp code wait holds before it answers")
    parser.add_argument("--whatsapp-holds", type=int, default=1)
    parser.add_argument("--tunnel", action="append", default=[], metavar="HOST:PORT=ADDR:PORT",
                        help="where the Instagram byte tunnel takes a host and port")
    parser.add_argument("--instagram-site", metavar="FOLDER",
                        help="serve a loopback stand-in of Instagram's web login through the tunnel; its "
                             "certificate's SHA-256 goes to FOLDER/fingerprint")
    parser.add_argument("--play-bots", action="store_true",
                        help="answer the demo bot's chats from the start")
    parser.add_argument("--story-media", metavar="FOLDER",
                        help="make video stories (GStreamer test videos, made once and kept in FOLDER)")
    args = parser.parse_args()
    if args.story_media:
        from fake_bridge import story_media
        story_media.use_folder(args.story_media)

    targets = {}
    for item in args.tunnel:
        name, _, target = item.partition("=")
        addr, _, port = target.rpartition(":")
        if ":" not in name or not addr or not port.isdigit():
            sys.exit(f"--tunnel {item}: HOST:PORT=ADDR:PORT please")
        targets[name.lower()] = (addr, int(port))
    if args.instagram_site:
        from fake_bridge.server import tunnel
        if tunnel is not None and hasattr(tunnel, "FakeInstagramSite"):
            os.makedirs(args.instagram_site, mode=0o700, exist_ok=True)
            site = tunnel.FakeInstagramSite(args.instagram_site)
            _, fingerprint = site.start()
            targets.update(site.targets())
            write_private(os.path.join(args.instagram_site, "fingerprint"), fingerprint + "\n")

    jwt_secret = os.environ.get("TOLM_FAKE_BRIDGE_JWT_SECRET", "").encode()
    control = os.environ.get("TOLM_FAKE_BRIDGE_CONTROL_TOKEN", "")
    fake = make_fake(args.homeserver, args.server_name, jwt_secret, control, args.state,
                     not args.no_portals, targets, args.join_as_user)
    fake.config["whatsapp_hold_ms"] = args.whatsapp_hold_ms
    fake.config["whatsapp_holds"] = args.whatsapp_holds
    fake.gif_key = os.environ.get("TOLM_FAKE_BRIDGE_GIF_KEY", "")
    if args.play_bots and fake.portals:
        from fake_bridge import telegram_bots
        telegram_bots.follower(fake).ensure(wait=0)
    server = make_server(args.port, fake)
    port = server.server_address[1]
    if args.port_file:
        write_private(args.port_file, f"{port}\n")
    print(f"fake bridges on 127.0.0.1:{port}", file=sys.stderr, flush=True)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
