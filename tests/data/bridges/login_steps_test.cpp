// The login steps of the three bridges read from their answers, malformed
// ones included, and the web login's wait pattern matched safely.

#include "data/bridges/login_steps.h"
#include "data/chat_exception.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tolm::test {
namespace {

using nlohmann::json;

// Runs read and gives back the message of the ChatException it throws, after checking that its
// error is unknown. Nothing thrown gives nullopt, so a malformed answer that is accepted fails the
// comparison with the expected text. Other exception types are not caught: a JSON library error
// escaping from a parser would fail the test, which is intended to see ChatException alone.
template <class Read>
std::optional<QString> failureText(Read read) {
    try {
        read();
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
        return e.message();
    }
    return std::nullopt;
}

TEST(LoginStepsTest, TelegramStepKinds) {
    using K = TelegramStepKind;
    struct Case {
        const char* type;
        const char* step;
        std::optional<K> kind;
    };
    // The kind depends on the type and the step together. "complete" is enough by itself, whatever
    // the step says; under "user_input" the step ID decides; and a known step under another type,
    // such as the code step under "display_and_wait", gives no kind at all.
    const std::vector<Case> cases = {
        {"complete", "anything", K::done},
        {"user_input", "fi.mau.telegram.login.phone_number", K::phone},
        {"user_input", "fi.mau.telegram.login.code", K::code},
        {"user_input", "fi.mau.telegram.login.code.incorrect", K::codeWrong},
        {"user_input", "fi.mau.telegram.login.password", K::password},
        {"user_input", "fi.mau.telegram.login.password.incorrect", K::passwordWrong},
        {"user_input", "fi.mau.telegram.login.qr", std::nullopt},
        {"display_and_wait", "fi.mau.telegram.login.code", std::nullopt},
        {"cookies", "fi.mau.telegram.login.phone_number", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(telegramStepKind(QString::fromLatin1(c.type), QString::fromLatin1(c.step)), c.kind)
            << c.type << " " << c.step;

    // The ".incorrect" suffix belongs to the step ID only. A second attempt fills in the same
    // field as the first, so codeWrong maps to the field ending in "login.code", and passwordWrong
    // to the one for the password.
    EXPECT_EQ(telegramFieldId(K::phone), QStringLiteral("fi.mau.telegram.login.phone_number"));
    EXPECT_EQ(telegramFieldId(K::code), QStringLiteral("fi.mau.telegram.login.code"));
    EXPECT_EQ(telegramFieldId(K::codeWrong), QStringLiteral("fi.mau.telegram.login.code"));
    // done gets the password's field ID too. The function therefore does not tell whether there is
    // anything to submit; that has to be read from the kind.
    for (K k : {K::password, K::passwordWrong, K::done})
        EXPECT_EQ(telegramFieldId(k), QStringLiteral("fi.mau.telegram.login.password"));
}

TEST(LoginStepsTest, TelegramStepsFromAnswers) {
    const TelegramStep code = telegramStepOf(json::parse(
        R"({"login_id": "L1", "type": "user_input", "step_id": "fi.mau.telegram.login.code", "txn_id": "t9",
            "user_input": {"fields": [{"id": "fi.mau.telegram.login.code"}]}})"));
    // Comparing the whole struct also covers what the answer does not hold: the user login ID must
    // be empty while the login is still under way.
    EXPECT_EQ(code, (TelegramStep{QStringLiteral("L1"), QStringLiteral("fi.mau.telegram.login.code"), QStringLiteral("t9"),
                                  TelegramStepKind::code, QString()}));
    // The account's ID comes from the nested "complete" object, while the login ID stays at the
    // top level.
    const TelegramStep done = telegramStepOf(json::parse(
        R"({"login_id": "L1", "type": "complete", "step_id": "fi.mau.telegram.complete",
            "complete": {"user_login_id": "123456"}})"));
    EXPECT_EQ(done.kind, TelegramStepKind::done);
    EXPECT_EQ(done.userLoginId, QStringLiteral("123456"));
    EXPECT_EQ(done.txnId, QString()) << "no transaction: empty";

    struct Bad {
        json answer;
        const char* text;
    };
    // Two texts tell two cases apart: an answer that is no JSON object at all, and an object that
    // lacks a usable login ID or a known kind. The login ID must be a non-empty string, so the
    // number 5 is refused and not converted, and even a "complete" answer is refused when the ID
    // is empty.
    const std::vector<Bad> bad = {
        {json::array(), "telegram: not an object"},
        {json("step"), "telegram: not an object"},
        {nullptr, "telegram: not an object"},
        {json::parse(R"({"type": "user_input", "step_id": "fi.mau.telegram.login.code"})"), "telegram: not a step"},
        {json::parse(R"({"login_id": "", "type": "complete"})"), "telegram: not a step"},
        {json::parse(R"({"login_id": 5, "type": "complete"})"), "telegram: not a step"},
        {json::parse(R"({"login_id": "L", "type": "user_input", "step_id": "x"})"), "telegram: not a step"},
        {json::parse(R"({"login_id": "L", "type": "display_and_wait", "step_id": "fi.mau.telegram.login.code"})"),
         "telegram: not a step"},
        {json::parse(R"({"login_id": "L"})"), "telegram: not a step"},
    };
    // The parser's result is thrown away, since only the exception matters; the dumped JSON names
    // the row when a check fails.
    for (const auto& b : bad)
        EXPECT_EQ(failureText([&] { telegramStepOf(b.answer); }), std::optional<QString>(QString::fromLatin1(b.text)))
            << b.answer.dump();
}

TEST(LoginStepsTest, WhatsAppStepsFromAnswers) {
    const WhatsAppStep phone = whatsappStepOf(json::parse(
        R"({"login_id": "W1", "type": "user_input", "step_id": "fi.mau.whatsapp.login.phone", "txn_id": "t1"})"));
    // Both trailing strings, the code and the user login ID, have to be empty at the phone step.
    EXPECT_EQ(phone, (WhatsAppStep{QStringLiteral("W1"), QStringLiteral("fi.mau.whatsapp.login.phone"), QStringLiteral("t1"),
                                   WhatsAppStepKind::phone, QString(), QString()}));
    // This step is one to show, not to fill in: the code for the user stands under "data" of the
    // "display_and_wait" object.
    const WhatsAppStep code = whatsappStepOf(json::parse(
        R"({"login_id": "W1", "type": "display_and_wait", "step_id": "fi.mau.whatsapp.login.code",
            "display_and_wait": {"type": "code", "data": "ABCD-EFGH"}})"));
    EXPECT_EQ(code.kind, WhatsAppStepKind::code);
    EXPECT_EQ(code.code, QStringLiteral("ABCD-EFGH"));
    EXPECT_EQ(code.txnId, QString());
    // No login ID here, and the step is accepted all the same. That differs from the Telegram
    // parser, which refuses a "complete" answer without a usable one.
    const WhatsAppStep done =
        whatsappStepOf(json::parse(R"({"type": "complete", "complete": {"user_login_id": "4915550001"}})"));
    EXPECT_EQ(done.kind, WhatsAppStepKind::done);
    EXPECT_EQ(done.userLoginId, QStringLiteral("4915550001"));

    struct Bad {
        json answer;
        const char* text;
    };
    // "not a step" means that type, step ID and login ID do not fit together; "no code" means that
    // the code step was recognised but has nothing to show. The code must be a non-empty string
    // under the type "code": the number 1234 is not turned into text, and the data of a "qr"
    // display is not taken for a code.
    const std::vector<Bad> bad = {
        {json::array(), "whatsapp: not a step"},
        {json::parse(R"({"login_id": "W", "type": "user_input", "step_id": "fi.mau.whatsapp.login.qr"})"),
         "whatsapp: not a step"},
        {json::parse(R"({"login_id": "W", "type": "display_and_wait", "step_id": "fi.mau.whatsapp.login.phone"})"),
         "whatsapp: not a step"},
        {json::parse(R"({"type": "user_input", "step_id": "fi.mau.whatsapp.login.phone"})"), "whatsapp: not a step"},
        {json::parse(R"({"login_id": "W", "type": "display_and_wait", "step_id": "fi.mau.whatsapp.login.code"})"),
         "whatsapp: no code"},
        {json::parse(R"({"login_id": "W", "type": "display_and_wait", "step_id": "fi.mau.whatsapp.login.code",
                         "display_and_wait": {"type": "code", "data": ""}})"),
         "whatsapp: no code"},
        {json::parse(R"({"login_id": "W", "type": "display_and_wait", "step_id": "fi.mau.whatsapp.login.code",
                         "display_and_wait": {"type": "code", "data": 1234}})"),
         "whatsapp: no code"},
        {json::parse(R"({"login_id": "W", "type": "display_and_wait", "step_id": "fi.mau.whatsapp.login.code",
                         "display_and_wait": {"type": "qr", "data": "2@abc"}})"),
         "whatsapp: no code"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(failureText([&] { whatsappStepOf(b.answer); }), std::optional<QString>(QString::fromLatin1(b.text)))
            << b.answer.dump();
}

// Wraps the given cookies object in an otherwise valid step, so that a row built with it can fail
// only because of what stands in that object.
json cookiesStep(json cookies) {
    return {{"login_id", "I1"}, {"type", "cookies"}, {"step_id", "fi.mau.meta.cookies"}, {"txn_id", "t"},
            {"cookies", std::move(cookies)}};
}

// Five entries, of which two are usable. The empty ID, the bare string and the numeric ID are
// skipped without failing the step, so this list yields sessionid and csrftoken.
const json kFields = json::array({{{"id", "sessionid"}}, {{"id", "csrftoken"}}, {{"id", ""}}, "x", {{"id", 5}}});

TEST(LoginStepsTest, InstagramStepsFromAnswers) {
    const InstagramStep step = instagramStepOf(cookiesStep(
        {{"url", "https://www.instagram.com/accounts/login/"}, {"wait_for_url_pattern", "^https://www\\.instagram\\.com/$"},
         {"fields", kFields}}));
    EXPECT_EQ(step.kind, InstagramStepKind::cookies);
    EXPECT_EQ(step.loginId, QStringLiteral("I1"));
    EXPECT_EQ(step.url, QStringLiteral("https://www.instagram.com/accounts/login/"));
    EXPECT_EQ(step.waitPattern, std::optional<QString>(QStringLiteral("^https://www\\.instagram\\.com/$")));
    // The usable IDs keep the order of the answer, and the three unusable entries leave no gaps.
    EXPECT_EQ(step.fieldIds, (QStringList{QStringLiteral("sessionid"), QStringLiteral("csrftoken")}));
    const InstagramStep done = instagramStepOf(
        json::parse(R"({"login_id": "I1", "type": "complete", "complete": {"user_login_id": "778899"}})"));
    EXPECT_EQ(done.kind, InstagramStepKind::done);
    EXPECT_EQ(done.userLoginId, QStringLiteral("778899"));

    // A pattern that is accepted, so that the rows with a bad address fail because of the address
    // and not because of the pattern.
    const json goodPattern = "^https://www\\.instagram\\.com/";
    struct Bad {
        const char* name;
        json answer;
        const char* text;
    };
    const std::vector<Bad> bad = {
        {"not an object", json::array(), "instagram: not a step"},
        {"another step", json::parse(R"({"login_id": "I", "type": "cookies", "step_id": "fi.mau.meta.other"})"),
         "instagram: not a step"},
        {"another type", json::parse(R"({"login_id": "I", "type": "user_input", "step_id": "fi.mau.meta.cookies"})"),
         "instagram: not a step"},
        {"no cookies object", json::parse(R"({"login_id": "I", "type": "cookies", "step_id": "fi.mau.meta.cookies"})"),
         "instagram: odd step"},
        {"plain http", cookiesStep({{"url", "http://www.instagram.com/"}, {"wait_for_url_pattern", goodPattern}, {"fields", kFields}}),
         "instagram: odd step"},
        {"another host", cookiesStep({{"url", "https://evil.test/"}, {"wait_for_url_pattern", goodPattern}, {"fields", kFields}}),
         "instagram: odd step"},
        {"a look-alike host",
         cookiesStep({{"url", "https://www.instagram.com.evil.test/"}, {"wait_for_url_pattern", goodPattern}, {"fields", kFields}}),
         "instagram: odd step"},
        {"user info before the host",
         cookiesStep({{"url", "https://www.instagram.com@evil.test/"}, {"wait_for_url_pattern", goodPattern}, {"fields", kFields}}),
         "instagram: odd step"},
        {"the bare host", cookiesStep({{"url", "https://instagram.com/"}, {"wait_for_url_pattern", goodPattern}, {"fields", kFields}}),
         "instagram: odd step"},
        {"no pattern", cookiesStep({{"url", "https://www.instagram.com/"}, {"fields", kFields}}), "instagram: odd step"},
        {"a pattern that does not compile",
         cookiesStep({{"url", "https://www.instagram.com/"}, {"wait_for_url_pattern", "(unclosed"}, {"fields", kFields}}),
         "instagram: odd step"},
        {"a pattern too long",
         cookiesStep({{"url", "https://www.instagram.com/"}, {"wait_for_url_pattern", std::string(513, 'a')}, {"fields", kFields}}),
         "instagram: odd step"},
        {"no field", cookiesStep({{"url", "https://www.instagram.com/"}, {"wait_for_url_pattern", goodPattern}, {"fields", json::array()}}),
         "instagram: odd step"},
        {"no usable field",
         cookiesStep({{"url", "https://www.instagram.com/"}, {"wait_for_url_pattern", goodPattern},
                      {"fields", json::array({{{"id", ""}}, "sessionid"})}}),
         "instagram: odd step"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(failureText([&] { instagramStepOf(b.answer); }), std::optional<QString>(QString::fromLatin1(b.text)))
            << b.name;
}

TEST(LoginStepsTest, TheWaitPatternIsMatchedWithinLimits) {
    InstagramStep step;
    step.waitPattern = QStringLiteral("^https://www\\.instagram\\.com/(\\?.*)?$");
    EXPECT_TRUE(waitPatternMatches(step, QStringLiteral("https://www.instagram.com/")));
    EXPECT_TRUE(waitPatternMatches(step, QStringLiteral("https://www.instagram.com/?next=1")));
    // After the slash the pattern allows a query or the end of the address. "accounts/login/" is
    // neither, so the login page itself does not count as having arrived.
    EXPECT_FALSE(waitPatternMatches(step, QStringLiteral("https://www.instagram.com/accounts/login/")));
    // Anywhere in the address, as a search.
    step.waitPattern = QStringLiteral("instagram\\.com/$");
    // With no ^ at the front the match may begin in the middle of the address, so a pattern that
    // needs the whole address has to bring its own anchors.
    EXPECT_TRUE(waitPatternMatches(step, QStringLiteral("https://www.instagram.com/")));
    // None: nothing matches.
    step.waitPattern.reset();
    // An absent pattern must not be read as one that accepts everything, or the wait would be over
    // at the first page.
    EXPECT_FALSE(waitPatternMatches(step, QStringLiteral("https://www.instagram.com/")));
    // A pattern that backtracks without end hits the limit: no match, and it ends.
    step.waitPattern = QStringLiteral("^(a+)+$");
    // The pattern passes here because it is short and compiles; its cost shows only when it is
    // matched, which is why matching needs a limit of its own.
    EXPECT_TRUE(usableWaitPattern(*step.waitPattern));
    // A run of 64 letters can be split into groups in 2^63 ways, and the final "!" makes every one
    // of them fail. Plain backtracking would practically never finish, so giving up has to count
    // as no match.
    EXPECT_FALSE(waitPatternMatches(step, QString(64, QLatin1Char('a')) + QLatin1Char('!')));
    // The same pattern still works on text that fits: the first greedy try takes all 64 letters,
    // so there is no need to backtrack.
    EXPECT_TRUE(waitPatternMatches(step, QString(64, QLatin1Char('a'))));
    // Limits on what is taken at all.
    EXPECT_TRUE(usableWaitPattern(QString(512, QLatin1Char('a'))));
    // Together with the line above this fixes the boundary: 512 characters are taken, 513 are not.
    EXPECT_FALSE(usableWaitPattern(QString(513, QLatin1Char('a'))));
    // A range that runs backwards does not compile.
    EXPECT_FALSE(usableWaitPattern(QStringLiteral("[z-a]")));
    // 0xD800 is the first half of a surrogate pair. Standing alone it is not valid UTF-16, so the
    // pattern is refused as text.
    EXPECT_FALSE(usableWaitPattern(QString(QChar(0xD800))));
    // An address that is not valid text matches nothing.
    step.waitPattern = QStringLiteral(".");
    // The pattern "." would match a single character of nearly any address, so the refusal can
    // come only from the address being a lone second half of a surrogate pair.
    EXPECT_FALSE(waitPatternMatches(step, QString(QChar(0xDC00))));
}

} // namespace
} // namespace tolm::test
