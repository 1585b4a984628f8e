// The rates bot's state followed and its answer to a history question
// matched, with the bot played by a second account on the real home server.

#include "support/service_rig.h"

#include "base/task_scope.h"
#include "matrix_client/room.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class RatesLive : public HomeserverTest {};

// The newest events of the room, as its member reads them from the server.
json newestEvents(const Homeserver& hs, const HomeserverLogin& who, const QString& roomId) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("dir"), QStringLiteral("b"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    return hs.call("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(roomId) + "/messages", std::nullopt,
                   who.accessToken, query)["chunk"];
}

QString sendEvent(const Homeserver& hs, const HomeserverLogin& who, const QString& roomId, const char* type,
                  const json& content) {
    static int serial = 0;
    const QString path = "/_matrix/client/v3/rooms/" + Homeserver::segment(roomId) + "/send/" + QString::fromLatin1(type) +
                         "/live" + QString::number(++serial);
    return QString::fromStdString(hs.call("PUT", path, content, who.accessToken)["event_id"].get<std::string>());
}

} // namespace

TEST_F(RatesLive, TheBotsRatesAreFollowedAndItsAnswerMatched) {
    const HomeserverLogin bot = hs().loginWithJwt(QStringLiteral("vantor=rates"));
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("rates")));
    const QString user = rig.client().userId();
    const QString chat = hs().createRoom(bot, json{{"name", "Rates"}, {"invite", {user.toStdString()}}});
    // The service joins invites by itself.
    ASSERT_TRUE(rig.until([&] {
        auto room = rig.client().room(chat);
        return room && room->membership() == mx::Membership::join;
    }));

    std::vector<std::optional<RatesWidget>> seen;
    auto feed = rig.service->widgets().watchRatesWidget(chat);
    auto sub = feed->listen([&](const std::optional<RatesWidget>& w) { seen.push_back(w); });
    hs().call("PUT", "/_matrix/client/v3/rooms/" + Homeserver::segment(chat) + "/state/com.vantor.widget.rates/",
              json{{"coins", {{{"id", "bitcoin"}, {"symbol", "BTC"}, {"name", "Bitcoin"}, {"price", 97000}}}}, {"updated_ts", 1765000000000}, {"source", "cg"}},
              bot.accessToken);
    ASSERT_TRUE(rig.until([&] { return !seen.empty() && seen.back().has_value(); }));
    EXPECT_EQ(seen.back()->coins.at(0)["symbol"], "BTC");

    rig.finish(rig.service->widgets().refreshRatesWidget(chat));
    bool refreshed = false;
    for (const auto& e : newestEvents(hs(), bot, chat)) refreshed = refreshed || e["type"] == "com.vantor.widget.refresh";
    EXPECT_TRUE(refreshed);

    auto result = std::make_shared<std::optional<RateHistory>>();
    auto failed = std::make_shared<bool>(false);
    TaskScope asking;
    asking.spawn([](QCoro::Task<RateHistory> task, std::shared_ptr<std::optional<RateHistory>> out,
                   std::shared_ptr<bool> failure) -> QCoro::Task<void> {
        try {
            *out = co_await std::move(task);
        } catch (...) {
            *failure = true;
        }
    }(rig.service->widgets().rateHistory(chat, QStringLiteral("bitcoin"), RateRange::month), result, failed));
    // The bot reads the question and answers it, naming the question's event id.
    // The server takes no reals in events (canonical JSON), so the prices are whole.
    // Fake time moves as real time does: the sync loop's spacing runs on it,
    // and so does the ten-second wait for the answer, which the server must
    // beat.
    auto slowly = [&](const std::function<bool()>& pred) { return untilAlongside(pred, {&rig}, 30000, 1); };
    QString asked;
    ASSERT_TRUE(slowly(
        [&] {
            for (const auto& e : newestEvents(hs(), bot, chat))
                if (e["type"] == "com.vantor.widget.history.ask") {
                    EXPECT_EQ(e["content"], (json{{"coin", "bitcoin"}, {"range", "month"}}));
                    asked = QString::fromStdString(e["event_id"].get<std::string>());
                }
            return !asked.isEmpty();
        }));
    sendEvent(hs(), bot, chat, "com.vantor.widget.history",
              {{"asked", asked.toStdString()}, {"prices", {1, 2, 3}}, {"from_ts", 1000}, {"to_ts", 5000}});
    ASSERT_TRUE(slowly([&] { return result->has_value() || *failed; }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->prices, (std::vector<double>{1.0, 2.0, 3.0}));
}
