"""The WhatsApp bridge: the phone login with a pairing code. The phone number
comes first; the bridge then shows a code and waits for the phone to enter
it: the first waits hold (503/504 without an errcode, as the bridge's long
wait ends), a later one completes."""
import re
import secrets
import time

from . import common

PHONE = "fi.mau.whatsapp.login.phone"
CODE = "fi.mau.whatsapp.login.code"
ALPHABET = "ABCDEFGHJKLMNPQRSTVWXYZ123456789"
NAMES = ["Maria Lopez", "Tom Becker", "Aiko Sato", "Priya Nair"]


def pairing_code():
    raw = "".join(secrets.choice(ALPHABET) for _ in range(8))
    return raw[:4] + "-" + raw[4:]


def submit_phone(fake, req, run):
    body = req.body if isinstance(req.body, dict) else None
    value = body.get("phone_number") if body else None
    if not isinstance(value, str) or not value.strip():
        return common.error(400, "M_BAD_JSON", "phone_number missing")
    digits = re.sub(r"[\s().-]", "", value)
    plus = digits.startswith("+")
    if plus:
        digits = digits[1:]
    if not digits.isdigit():
        return common.error(400, "FI.MAU.WHATSAPP.PHONE_NUMBER_NOT_INTERNATIONAL", "Not a phone number")
    if digits.startswith("0"):
        return common.error(400, "FI.MAU.WHATSAPP.PHONE_NUMBER_NOT_INTERNATIONAL",
                            "The number needs its country code")
    if len(digits) < 7:
        return common.error(400, "FI.MAU.WHATSAPP.PHONE_NUMBER_TOO_SHORT", "The phone number is too short")
    run.data["phone"] = digits
    run.data["holds"] = 0
    run.data["code"] = pairing_code()
    return common.step(run, "display_and_wait", CODE, "display_and_wait",
                       instructions="Enter this code on your phone: WhatsApp > Linked devices",
                       display_and_wait={"type": "code", "data": run.data["code"]})


def wait(fake, req, run):
    with fake.lock:
        holds = int(fake.config["whatsapp_holds"])
        hold_ms = float(fake.config["whatsapp_hold_ms"])
        status = int(fake.config["whatsapp_hold_status"])
    if run.data["holds"] < holds:
        run.data["holds"] += 1
        if hold_ms > 0:
            time.sleep(hold_ms / 1000.0)
        return common.reply(status, {"error": "Still waiting for the phone"})
    digits = run.data["phone"]
    name = NAMES[int(digits) % len(NAMES)]
    return common.complete(fake, req, run, digits, name, "+" + digits)


def handle(fake, req):
    shared = common.shared_routes(fake, req)
    if shared is not None:
        return shared
    s, m = req.segments, req.method
    if len(s) == 3 and s[:2] == ["login", "start"] and m == "POST":
        run, refused = common.start(fake, req, s[2])
        return refused or common.step(run, "user_input", PHONE, "user_input",
                                      instructions="Enter your phone number",
                                      user_input={"fields": [{"type": "phone_number", "id": "phone_number",
                                                              "name": "Phone number"}]})
    if len(s) == 5 and s[:2] == ["login", "step"] and m == "POST":
        run, refused = common.run_of(fake, req, s[2], s[3], s[4])
        if refused:
            return refused
        return submit_phone(fake, req, run) if run.step == PHONE else wait(fake, req, run)
    return None
