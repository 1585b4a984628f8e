// The export of a Telegram chat's history on the server: start, state and
// stop on one route by three methods, the state read, and every refusal.

#include "telegram_routes_rig.h"

#include "data/bridges/telegram_export_routes.h"

#include <functional>

namespace tolm::test::telegram_export_routes_cases {
namespace {

namespace exports = telegram_export;
using Json = nlohmann::json;

// An export is started, watched and stopped through one path, where the HTTP method alone tells
// the three calls apart, and each of them answers with the state of the export. The tests
// therefore set and look up everything by method as well as by path. The refusals are read alike
// for the three methods, which lets one table serve them all.
const QString kRoom = QStringLiteral("!tg:hs.test");
const QString kLogin = QStringLiteral("42");

// The rig unchanged, named for this suite.
class TelegramExportRoutesTest : public TelegramRoutesRig {};

TEST_F(TelegramExportRoutesTest, StartStateAndStopShareOneRouteUnderTheAccount) {
    const Json running = {{"state", "running"}, {"name", "Books-2026"}, {"messages", 120}, {"files", 3},
                          {"bytes", 4096}, {"skipped", 0}};
    // Filled by position: state, name, messages, files, bytes, skipped. The four numbers differ,
    // so two swapped fields would show.
    const TelegramExport expected{TelegramExportState::running, QStringLiteral("Books-2026"), 120, 3, 4096, 0};
    // The call is wrapped so that starting, asking and stopping, which take different arguments,
    // fit in one table.
    struct Case {
        const char* method;
        std::optional<QString> login;
        std::function<TelegramExport()> call;
        Json body;  // null: no body
    };
    // Only starting names the room, in its body. Asking and stopping send no body and go by the
    // login alone, and the last row leaves out the login too.
    const std::vector<Case> cases = {
        {"POST", kLogin, [&] { return run(exports::start(client, kRoom, kLogin)); }, {{"room_id", "!tg:hs.test"}}},
        {"GET", kLogin, [&] { return run(exports::state(client, kLogin)); }, Json()},
        {"DELETE", kLogin, [&] { return run(exports::stop(client, kLogin)); }, Json()},
        {"GET", std::nullopt, [&] { return run(exports::state(client, std::nullopt)); }, Json()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        answer(c.method, QStringLiteral("export"), running);
        EXPECT_EQ(c.call(), expected);
        // GET comes twice in the table, so the request looked at must be the latest one for the
        // method, not the first.
        const auto sent = last(c.method, QStringLiteral("export"));
        EXPECT_EQ(bodyOf(sent), c.body);
        // The login travels in the query and not in the body, for POST as well.
        EXPECT_EQ(queryOf(sent), expectedQuery(c.login));
    }
}

TEST_F(TelegramExportRoutesTest, TheStateIsReadTolerantlyAndANonObjectIsUnknown) {
    // Each field is wrong in its own way: an unknown state, a number as the name, a negative count
    // and a fraction. Each falls back to its default alone, so the whole equals an empty
    // TelegramExport.
    answer("GET", QStringLiteral("export"), {{"state", "paused"}, {"name", 7}, {"messages", -2}, {"files", 1.5}});
    EXPECT_EQ(run(exports::state(client, kLogin)), TelegramExport{});
    // The missing name, files and bytes do not spoil the state.
    answer("GET", QStringLiteral("export"), {{"state", "done"}, {"messages", 5}});
    EXPECT_EQ(run(exports::state(client, kLogin)).state, TelegramExportState::done);
    // An answer that is no object at all has no field to fall back from, so it throws instead of
    // passing for an idle export.
    for (const Json& bad : {Json::array(), Json("running"), Json(3)}) {
        answer("GET", QStringLiteral("export"), bad);
        const ChatException e = failureOf(exports::state(client, kLogin));
        EXPECT_EQ(e.error(), ChatError::unknown) << bad.dump();
        EXPECT_EQ(messageOf(e), QStringLiteral("telegram: not an object"));
    }
}

TEST_F(TelegramExportRoutesTest, EveryRefusalHasItsKindByAnyMethod) {
    using C = ChatError;
    // The status decides here, whatever the errcode. A 404 is telegramNoAccount even with
    // M_UNRECOGNIZED, which on other Telegram routes can mean a missing route, and a 409 is
    // telegramExportBusy with or without a code.
    const struct {
        int status;
        const char* errcode;
        C kind;
    } cases[] = {
        {409, nullptr, C::telegramExportBusy},
        {409, "VANTOR.TELEGRAM_CONNECTED_ELSEWHERE", C::telegramExportBusy},
        {507, nullptr, C::telegramExportNoSpace},
        {403, nullptr, C::notAllowed},
        {403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", C::notAllowed},
        {404, nullptr, C::telegramNoAccount},
        {404, "M_UNRECOGNIZED", C::telegramNoAccount},
        {410, nullptr, C::telegramLoginExpired},
        {401, nullptr, C::signInRejected},
        {429, nullptr, C::telegramFlood},
        {400, "X", C::unknown},
        {500, nullptr, C::telegramUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.errcode ? c.errcode : ""));
        // Set three times because the methods share a path and a refusal set for POST does not
        // answer GET or DELETE.
        refuse("POST", QStringLiteral("export"), c.status, c.errcode);
        EXPECT_EQ(failureOf(exports::start(client, kRoom, kLogin)).error(), c.kind);
        refuse("GET", QStringLiteral("export"), c.status, c.errcode);
        EXPECT_EQ(failureOf(exports::state(client, kLogin)).error(), c.kind);
        refuse("DELETE", QStringLiteral("export"), c.status, c.errcode);
        const ChatException e = failureOf(exports::stop(client, kLogin));
        EXPECT_EQ(e.error(), c.kind);
        // The full message is compared for stopping only. Without an errcode it still ends in the
        // space after the status, as in "telegram: HTTP 507 ".
        EXPECT_EQ(messageOf(e),
                  QStringLiteral("telegram: HTTP %1 %2").arg(c.status).arg(QLatin1String(c.errcode ? c.errcode : "")));
    }
}

} // namespace
} // namespace tolm::test::telegram_export_routes_cases
