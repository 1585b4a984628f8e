"""The Telegram bridge: the phone login (phone number, code, the cloud
password; any number, the code "12345", the password "demo"; other values give
the "incorrect" steps) and the bridge's own "vantor" routes with canned
answers (telegram_routes.py)."""
import hashlib
import re

from . import common, telegram_routes

PHONE = "fi.mau.telegram.login.phone_number"
CODE = "fi.mau.telegram.login.code"
CODE_WRONG = "fi.mau.telegram.login.code.incorrect"
PASSWORD = "fi.mau.telegram.login.password"
PASSWORD_WRONG = "fi.mau.telegram.login.password.incorrect"
GOOD_CODE = "12345"
GOOD_PASSWORD = "demo"

NAMES = ["Alex Morgan", "Sam Taylor", "Daria Volkova", "Jonas Berg", "Mira Chen", "Leo Duarte"]


def field(field_id, kind, name):
    return {"type": kind, "id": field_id, "name": name}


def ask_phone(run):
    return common.step(run, "user_input", PHONE, "user_input", instructions="Enter your phone number",
                       user_input={"fields": [field(PHONE, "phone_number", "Phone number")]})


def ask_code(run, wrong):
    return common.step(run, "user_input", CODE_WRONG if wrong else CODE, "user_input",
                       instructions="The code was wrong: try again" if wrong else "Enter the code Telegram sent",
                       user_input={"fields": [field(CODE, "2fa_code", "Code")]})


def ask_password(run, wrong):
    return common.step(run, "user_input", PASSWORD_WRONG if wrong else PASSWORD, "user_input",
                       instructions="The password was wrong: try again" if wrong else "Enter your cloud password",
                       user_input={"fields": [field(PASSWORD, "password", "Password")]})


def user_of_phone(digits):
    """The Telegram user id of the account behind a phone number."""
    n = int(hashlib.sha256(digits.encode()).hexdigest(), 16) % 10 ** 9
    return str(5000000000 + n)


def submit(fake, req, run):
    body = req.body if isinstance(req.body, dict) else None
    if body is None:
        return common.error(400, "M_NOT_JSON", "The body is not a JSON object")
    if run.step == PHONE:
        value = body.get(PHONE)
        if not isinstance(value, str) or not value.strip():
            return common.error(400, "FI.MAU.TELEGRAM.PHONE_NUMBER_NOT_PROVIDED", "No phone number")
        digits = re.sub(r"[\s().-]", "", value)
        if digits.startswith("+"):
            digits = digits[1:]
        if not digits.isdigit() or not 5 <= len(digits) <= 15:
            return common.error(400, "FI.MAU.TELEGRAM.PHONE_NUMBER_INVALID", "The phone number is invalid")
        run.data["phone"] = "+" + digits
        return ask_code(run, wrong=False)
    if run.step in (CODE, CODE_WRONG):
        value = body.get(CODE)
        if not isinstance(value, str):
            return common.error(400, "M_BAD_JSON", "No code")
        return ask_password(run, wrong=False) if value.strip() == GOOD_CODE else ask_code(run, wrong=True)
    if run.step in (PASSWORD, PASSWORD_WRONG):
        value = body.get(PASSWORD)
        if not isinstance(value, str):
            return common.error(400, "M_BAD_JSON", "No password")
        if value != GOOD_PASSWORD:
            return ask_password(run, wrong=True)
        phone = run.data["phone"]
        user = user_of_phone(phone[1:])
        name = NAMES[int(user) % len(NAMES)]
        return common.complete(fake, req, run, user, name, phone, "user" + phone[-4:])
    return common.error(400, "M_BAD_STATE", "Nothing to submit")


def handle(fake, req):
    shared = common.shared_routes(fake, req)
    if shared is not None:
        return shared
    s, m = req.segments, req.method
    if len(s) == 3 and s[:2] == ["login", "start"] and m == "POST":
        run, refused = common.start(fake, req, s[2])
        return refused or ask_phone(run)
    if len(s) == 5 and s[:2] == ["login", "step"] and m == "POST":
        run, refused = common.run_of(fake, req, s[2], s[3], s[4])
        return refused or submit(fake, req, run)
    if s and s[0] == "vantor":
        return telegram_routes.handle(fake, req, s[1:])
    return None
