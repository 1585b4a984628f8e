"""The demo's rates bot (@vantor=rates): its chat with the demo account, the
rates state event, history answers and messages with button rows.

Everything it answers is a pure function of what it is asked, so tests and
demos see the same numbers. Stdlib only."""

import math
import time

LOCALPART = "vantor=rates"
NAME = "Vantor Rates"
STATE = "com.vantor.widget.rates"
REFRESH = "com.vantor.widget.refresh"
ASK = "com.vantor.widget.history.ask"
ANSWER = "com.vantor.widget.history"

# The coins the bot knows; the first four start in the list.
COINS = {
    "bitcoin": {"symbol": "BTC", "name": "Bitcoin", "price": 97250.5, "cap": 1.93e12, "rank": 1,
                "change_24h": 2.31, "change_7d": -1.12, "change_30d": 8.4, "change_1y": 120.5,
                "cap_change_24h": 2.2, "market": "bybit"},
    "ethereum": {"symbol": "ETH", "name": "Ethereum", "price": 3412.08, "cap": 4.1e11, "rank": 2,
                 "change_24h": -0.84, "change_7d": 3.05, "change_30d": -4.2, "change_1y": 45.1,
                 "cap_change_24h": -0.9, "market": "bybit"},
    "the-open-network": {"symbol": "TON", "name": "Toncoin", "price": "5.42", "cap": 1.37e10, "rank": 12,
                         "change_24h": 1.5, "change_7d": 6.7, "market": "bybit"},
    "pepe": {"symbol": "PEPE", "name": "Pepe", "price": "0.00001234", "cap": 5.2e9, "rank": 30,
             "change_24h": -5.25},
    "solana": {"symbol": "SOL", "name": "Solana", "price": 182.4, "cap": 8.6e10, "rank": 5,
               "change_24h": 0.4, "change_7d": 2.2, "market": "bybit"},
}
START = ["bitcoin", "ethereum", "the-open-network", "pepe"]
RANGES = {"day": (48, 86400000), "week": (84, 7 * 86400000), "month": (90, 30 * 86400000),
          "year": (104, 365 * 86400000), "all": (120, 5 * 365 * 86400000)}


def wire(value):
    """The home server takes no reals in events: a real goes as a plain
    decimal text (the rates contents allow both)."""
    if isinstance(value, float):
        text = f"{value:.8f}".rstrip("0").rstrip(".")
        return text if text not in ("", "-0") else "0"
    return value


def coin_entry(coin_id):
    return {key: wire(value) for key, value in dict(COINS[coin_id], id=coin_id).items()}


def rates_content(listed, now_ms):
    return {"coins": [coin_entry(c) for c in listed if c in COINS], "updated_ts": now_ms, "source": "demo"}


def history_prices(coin_id, range_name):
    """A wavy, deterministic series ending at the coin's price."""
    count, _ = RANGES[range_name]
    base = float(COINS[coin_id]["price"])
    seed = sum(ord(c) for c in coin_id + range_name) % 17
    prices = []
    for i in range(count):
        t = i / (count - 1)
        wave = 0.06 * math.sin(t * 9 + seed) + 0.03 * math.cos(t * 23 + seed / 3) - 0.08 * (1 - t)
        prices.append(round(base * (1 + wave), 8))
    prices[-1] = float(base)
    return prices


def history_answer(asked, content, now_ms):
    """The answer to a history question, or None when it names no coin or range the bot knows."""
    coin = content.get("coin")
    range_name = content.get("range")
    if coin not in COINS or range_name not in RANGES:
        return None
    _, span = RANGES[range_name]
    return {"asked": asked, "prices": [wire(p) for p in history_prices(coin, range_name)], "from_ts": now_ms - span,
            "to_ts": now_ms, "source": "demo"}


def welcome_content():
    return {"msgtype": "m.text",
            "body": "Rates of your coins are above. Tap a coin for its chart, or try the buttons.",
            "com.vantor.buttons": [
                [{"text": "Список", "send": "список"}],
                [{"text": "BTC", "open": {"coin": "bitcoin", "ticker": "BTC", "bybit": True, "name": "Bitcoin"}},
                 {"text": "SOL", "open": {"coin": "solana", "ticker": "SOL", "bybit": True, "name": "Solana"}},
                 {"text": "Quillo", "url": "vantorquillo://coin/BTC?id=bitcoin&do=view"}],
            ]}


def reply_to_command(text, listed):
    """What the bot does with a command: (new list or None, reply text)."""
    words = text.strip().split(None, 1)
    if not words:
        return None, None
    verb, arg = words[0].lower(), (words[1].strip().lower() if len(words) > 1 else "")
    by_symbol = {v["symbol"].lower(): k for k, v in COINS.items()}
    coin = arg if arg in COINS else by_symbol.get(arg)
    if verb in ("добавить", "добавь") and coin:
        return (listed if coin in listed else listed + [coin]), f"{COINS[coin]['name']} is in your list."
    if verb == "скрой" and coin in listed:
        return [c for c in listed if c != coin], f"{COINS[coin]['name']} is off your list."
    if verb == "наверх" and coin in listed:
        return [coin] + [c for c in listed if c != coin], f"{COINS[coin]['name']} is on top."
    if verb in ("следить", "отклонить") and coin:
        return None, f"OK: {verb} {COINS[coin]['symbol']}."
    return None, "Commands: список, добавить <coin>, скрой <coin>, наверх <coin>."


def now_ms():
    return int(time.time() * 1000)


def make_chat(bot, me):
    """The bot's chat with the demo account, its rates and its welcome."""
    bot.name(NAME)
    room = bot.create(name=NAME, invite=[me.user_id], is_direct=True, preset="trusted_private_chat")
    me.join(room)
    bot.state(room, STATE, "", rates_content(START, now_ms()))
    bot.send(room, welcome_content())
    return room


def serve(bot, stop, followed):
    """Answers refreshes, history questions and commands in the bot's rooms
    (followed yields (room, event) of the bot's sync)."""
    listed = {}
    for room, event in followed(bot, stop):
        if event.get("sender") == bot.user_id:
            continue
        kind = event.get("type")
        content = event.get("content", {})
        try:
            current = listed.get(room)
            if current is None:
                state = bot.call("GET", f"/_matrix/client/v3/rooms/{bot.q(room)}/state/{STATE}/")
                current = [c.get("id") for c in state.get("coins", []) if isinstance(c, dict)]
                listed[room] = current
            if kind == REFRESH:
                bot.state(room, STATE, "", rates_content(current, now_ms()))
            elif kind == ASK and isinstance(content, dict):
                answer = history_answer(event.get("event_id"), content, now_ms())
                if answer:
                    bot.send(room, answer, ANSWER)
            elif kind == "m.room.message" and isinstance(content.get("body"), str):
                new_list, reply = reply_to_command(content["body"], current)
                if new_list is not None:
                    listed[room] = new_list
                    bot.state(room, STATE, "", rates_content(new_list, now_ms()))
                if reply:
                    bot.send(room, {"msgtype": "m.text", "body": reply})
        except Exception:
            pass
