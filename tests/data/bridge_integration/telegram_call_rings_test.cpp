// Telegram call rings through the real home server: the loopback fake bridge
// writes a ring into the direct chat of a linked Telegram account as the
// contact's ghost, the chat service reads it from a real sync, and the
// desktop's "answer on your phone" notice shows it until the end of the
// call takes it away. A ring the bridge's bot writes rings nobody.

#include "data/bridge_integration/bridge_account_live.h"
#include "data/telegram/telegram_call_chats.h"
#include "data/ops/network_login_ops.h"
#include "features/notifications/telegram_call_notices.h"
#include "support/fake_bridge.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <vector>

using nlohmann::json;

namespace tolm::test {
namespace {

// Records notices instead of showing them. No method suspends, so an entry is in its vector as
// soon as the call returns, and the tests can poll the vectors. The taps stream has to be a member
// because taps() hands out a reference to it.
class RingNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification n) override {
        shown.push_back(std::move(n));
        co_return;
    }
    QCoro::Task<void> cancel(QString roomId) override {
        cancelled.push_back(std::move(roomId));
        co_return;
    }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }

    std::vector<ChatNotification> shown;
    std::vector<QString> cancelled;

private:
    EventStream<QString> taps_;
};

class TelegramCallRingsLive : public BridgeAccountLive {
protected:
    TelegramCallRingsLive() : BridgeAccountLive(QStringLiteral("tgring")) {}

    TelegramCallChats& chats() { return rig->service->telegramCallChats(); }

    // Connects a Telegram account; the direct chat's room id once the user is in it.
    QString connectedDirectChat() {
        auto& logins = rig->service->networkLogins();
        // Every submit needs the step that the previous call returned, so step is overwritten as
        // the sign-in moves through the number, the code and the password.
        TelegramStep step = rig->finish(logins.telegramStart(std::nullopt));
        for (const char* value : {"+49 151 7654322", "12345", "demo"})
            step = rig->finish(logins.telegramSubmit(step, QString::fromUtf8(value)));
        EXPECT_EQ(step.kind, TelegramStepKind::done);
        // Stays empty when the fake has no direct chat for the user, so callers assert on the
        // result before they use it.
        QString direct;
        for (const json& p : fake->portalsOf(userId))
            if (p["kind"] == "dm") direct = QString::fromStdString(p["room_id"].get<std::string>());
        return direct;
    }
    json ring(const QString& room, const char* state, std::int64_t callId, const json& extra = json::object()) {
        json body = {{"room_id", room.toStdString()}, {"call_id", callId}, {"state", state}};
        // The extra fields are written last and therefore win over the base ones. They can add a
        // sender, a date, a video flag or a reason to a ring.
        for (const auto& [k, v] : extra.items()) body[k] = v;
        const RawReply reply = fake->control("POST", QStringLiteral("/_fake/telegram_call"), body);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return json::parse(reply.body.toStdString(), nullptr, false);
    }
};

TEST_F(TelegramCallRingsLive, TheContactsRingShowsTheNoticeAndItsEndTakesItAway) {
    const QString direct = connectedDirectChat();
    ASSERT_FALSE(direct.isEmpty());
    // The fake lists the portal as soon as it has made it, but the service learns of the room from
    // a sync. The peer is therefore polled for before it is read.
    ASSERT_TRUE(rig->until([&] { return chats().telegramCallPeer(direct).has_value(); }))
        << "the direct chat never became a joined Telegram direct chat";
    const TelegramCallPeer peer = *chats().telegramCallPeer(direct);
    EXPECT_EQ(peer.name, QStringLiteral("Mikhail Orlov"));
    EXPECT_TRUE(peer.ghostId.startsWith(QStringLiteral("@telegram=_"))) << peer.ghostId.toStdString();

    auto notifier = std::make_shared<RingNotifier>();
    std::vector<TelegramCallRing> heard;
    // Listening starts before the first ring, so none is missed. The vector is declared first
    // because the callback holds a reference to it and must not outlive it.
    Subscription listening = chats().telegramCallRings().listen([&](const TelegramCallRing& r) { heard.push_back(r); });
    TelegramCallNotices notices(chats(), [] { return false; }, notifier, AppLocalizations::forRussian(false),
                                SystemClock::shared());

    // The bot's own ring, then the contact's: only the contact's rings.
    ring(direct, "ringing", 4100, {{"sender", "telegrambot"}});
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    ring(direct, "ringing", 4242, {{"date", started}, {"video", true}});
    ASSERT_TRUE(rig->until([&] { return !notifier->shown.empty(); })) << "the ring never showed";
    ASSERT_EQ(heard.size(), 1u) << "the bot's ring is dropped";
    // The call id is sent as a number and read back as a string. The time must match to the
    // millisecond, which is why it was taken once and kept in started.
    EXPECT_EQ(heard[0], (TelegramCallRing{direct, QStringLiteral("4242"), true, true,
                                          QDateTime::fromMSecsSinceEpoch(started), std::nullopt}));
    EXPECT_TRUE(notices.isShown(QStringLiteral("4242")));
    EXPECT_FALSE(notices.isShown(QStringLiteral("4100")));
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0].roomId, direct);
    EXPECT_EQ(notifier->shown[0].title, QStringLiteral("Mikhail Orlov"));
    EXPECT_EQ(notifier->shown[0].body, QStringLiteral("Telegram call — answer on your phone"));
    EXPECT_TRUE(notifier->cancelled.empty());

    ring(direct, "ended", 4242, {{"reason", "hangup"}});
    ASSERT_TRUE(rig->until([&] { return !notifier->cancelled.empty(); })) << "the end never came";
    // The notice is cancelled by room, whereas isShown asks by call id, so both are checked after
    // the end.
    EXPECT_EQ(notifier->cancelled, std::vector<QString>{direct});
    EXPECT_FALSE(notices.isShown(QStringLiteral("4242")));
    // The end reaches listeners as a second event with ringing false and the reason filled in. The
    // ring itself had no reason.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].ringing);
    EXPECT_EQ(heard[1].reason, std::optional<QString>(QStringLiteral("hangup")));
    EXPECT_EQ(notifier->shown.size(), 1u) << "nothing more was shown";
}

TEST_F(TelegramCallRingsLive, TheFakeRingsOnlyInATelegramDirectChat) {
    const QString direct = connectedDirectChat();
    ASSERT_FALSE(direct.isEmpty());
    QString group;
    for (const json& p : fake->portalsOf(userId))
        if (p["kind"] == "group") group = QString::fromStdString(p["room_id"].get<std::string>());
    ASSERT_FALSE(group.isEmpty());
    // The control route is called directly because the ring helper expects a 200. Here the room is
    // a real portal of the user, but a group.
    const RawReply refused = fake->control("POST", QStringLiteral("/_fake/telegram_call"),
                                           json{{"room_id", group.toStdString()}, {"call_id", 1}, {"state", "ringing"}});
    EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
    // The room is valid this time and the state is the odd field, so the 400 comes from "busy" and
    // not from the kind of chat.
    const RawReply malformed = fake->control("POST", QStringLiteral("/_fake/telegram_call"),
                                             json{{"room_id", direct.toStdString()}, {"call_id", 1}, {"state", "busy"}});
    EXPECT_EQ(malformed.status, 400) << malformed.body.toStdString();
}

} // namespace
} // namespace tolm::test
