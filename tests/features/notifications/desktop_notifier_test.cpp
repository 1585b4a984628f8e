/*
 * Runs the notifier and its D-Bus service against a fake notification server on a private bus. A
 * chat's request goes in through show, the notifier asks the server's capabilities, draws the
 * avatar to a picture file and sends a Notify; the tests then read the calls the fake server
 * recorded. Signals travel the other way, from the server to taps, answers or the open handler,
 * depending on the lock. The D-Bus work is asynchronous, so tests run the tasks under guard or
 * spin until an expected event arrives.
 */
#include "features/notifications/desktop_notifier.h"
#include "platform/desktop_notifications.h"
#include "support/fake_clock.h"
#include "support/private_bus.h"
#include "support/run_task.h"
#include "widgets/theme/desktop_metrics.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// What the fake server offers unless a test passes its own list. With actions and inline-reply in
// it, a request can get the default action, the reply field and the read button.
const QStringList kFullServer{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
                              QStringLiteral("inline-reply"), QStringLiteral("persistence")};

// A request that alerts, with one line and its actions; both are needed for the reply and read
// buttons. The avatar is the same for any room, so chats differ only by id and body.
ChatNotification chat(const QString& room, const QString& body = QStringLiteral("hello")) {
    ChatNotification n;
    n.roomId = room;
    n.title = QStringLiteral("Anna");
    n.body = body;
    n.attention = true;
    n.sound = true;
    n.avatar = NotificationAvatar{false, QStringLiteral("@anna:s"), QStringLiteral("Anna"), std::nullopt,
                                  ChatNetwork::vantor};
    // The line takes a copy of n.avatar, which therefore has to be filled in first.
    n.lines.push_back(NotificationLine{QStringLiteral("@anna:s"), QStringLiteral("Anna"), n.avatar, body, {}});
    n.actions = NotificationActions{QStringLiteral("Reply to Anna"), QStringLiteral("Reply"), QStringLiteral("Mark as read")};
    return n;
}

// Holds a whole chain from bus to notifier. The handlers capture this, so a rig must not move. The
// order of the members matters: the bus is built first and destroyed last, and the subscriptions
// go before the notifier and the lists they fill.
struct BusRig {
    test::PrivateBus bus;
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    QDBusConnection serverBus = bus.connect(QStringLiteral("server"));
    std::unique_ptr<test::FakeNotificationServer> server;
    QTemporaryDir pictures;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<DesktopNotifications> service;
    std::unique_ptr<MacSystemNotifier> notifier;
    bool locked = false;
    int opened = 0, flashed = 0;
    std::vector<QString> taps;
    std::vector<NotificationAnswer> answers;
    Subscription tapSub, answerSub;

    explicit BusRig(QStringList caps = kFullServer, bool withServer = true) {
        // Without a server the pointer stays null, so a test that asks for that must not read
        // rig.server.
        if (withServer) server = std::make_unique<test::FakeNotificationServer>(serverBus, caps);
        service = std::make_shared<DesktopNotifications>([c = client] { return c; });
        // The loader never finds a picture, so avatars are drawn from the initials.
        auto avatars = std::make_shared<NotificationAvatars>(
            [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }, clock);
        MacSystemNotifier::Handlers handlers;
        handlers.open = [this] { ++opened; };
        handlers.flash = [this] { ++flashed; };
        notifier = std::make_unique<MacSystemNotifier>(service, avatars, handlers, pictures.path(), clock);
        notifier->setWords({QStringLiteral("Reply"), QStringLiteral("Write a message..."), QStringLiteral("Send"),
                            QStringLiteral("Mark as read")});
        // The flag is read at the time of asking, so a test only has to flip rig.locked.
        notifier->setLocked([this] { return locked; });
        tapSub = notifier->listenTaps([this](const QString& room) { taps.push_back(room); });
        answerSub = notifier->answers().listen([this](const NotificationAnswer& a) { answers.push_back(a); });
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void show(ChatNotification n) { ASSERT_TRUE(test::runGuarded(notifier->show(std::move(n)))); }
};

TEST(DesktopNotifierTest, TheIdOfARoomFollowsTheRule) {
    // The fixed numbers pin the rule for an empty id, an ASCII id and one beyond ASCII, as a
    // changed rule would still agree with itself.
    EXPECT_EQ(notificationId(QString()), 18652613u);
    EXPECT_EQ(notificationId(QStringLiteral("a")), 1678518572u);
    EXPECT_EQ(notificationId(QStringLiteral("Ж")), 319170345u);
}

TEST(DesktopNotifierTest, ShowsReplacesAndClosesOneNotificationPerChat) {
    BusRig rig;
    ASSERT_TRUE(rig.bus.running());
    rig.show(chat(QStringLiteral("!a:s"), QStringLiteral("<b>x</b> & y")));
    ASSERT_EQ(rig.server->notifies.size(), 1u);
    // A copy, since its id and actions are compared after further calls were added to the list.
    const test::NotifyCall first = rig.server->notifies[0];
    EXPECT_EQ(first.summary, QStringLiteral("Anna"));
    EXPECT_EQ(first.body, QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y")) << "a markup server gets the text escaped";
    EXPECT_EQ(first.replaces, 0u);
    // Actions come as one flat list of key and label in turn; default has an empty label.
    EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QString(), QStringLiteral("inline-reply"),
                                          QStringLiteral("Reply"), QStringLiteral("read"), QStringLiteral("Mark as read")}));
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(first.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    const QString picture = first.hints.value(QStringLiteral("image-path")).toString();
    EXPECT_TRUE(QFileInfo(picture).fileName().startsWith(QStringLiteral("picture-")));
    // The picture is loaded from its path, so the file must still exist after the Notify has gone
    // out.
    EXPECT_EQ(QImage(picture).size(), QSize(kDesktopMetrics.notificationPicture, kDesktopMetrics.notificationPicture));
    EXPECT_EQ(rig.flashed, 1);

    auto quiet = chat(QStringLiteral("!a:s"));
    quiet.attention = false;
    // Same chat, no attention: the server is asked to replace the first id, with urgency 0 instead
    // of 1 and the sound held back.
    rig.show(quiet);
    ASSERT_EQ(rig.server->notifies.size(), 2u);
    EXPECT_EQ(rig.server->notifies[1].replaces, first.id) << "the chat's notification is replaced";
    EXPECT_EQ(rig.server->notifies[1].actions, first.actions) << "the capabilities asked once still hold";
    EXPECT_EQ(rig.server->notifies[1].hints.value(QStringLiteral("urgency")).toInt(), 0);
    EXPECT_TRUE(rig.server->notifies[1].hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(rig.flashed, 1) << "no attention, no flash";

    ASSERT_TRUE(test::runGuarded(rig.notifier->cancel(QStringLiteral("!a:s"))));
    // The close names the id the server gave. The notifier must also forget it, or the next show
    // would try to replace a notification that is gone.
    EXPECT_EQ(rig.server->closes, (std::vector<quint32>{first.id}));
    rig.show(chat(QStringLiteral("!a:s")));
    EXPECT_EQ(rig.server->notifies.back().replaces, 0u) << "after a close the next one is new";
    EXPECT_EQ(rig.server->capabilityAsks, 1) << "capabilities are asked once";
}

TEST(DesktopNotifierTest, ABurstAsksTheCapabilitiesOnceAndWritesEachPictureOnce) {
    BusRig rig;
    ASSERT_TRUE(rig.bus.running());
    std::vector<QCoro::Task<void>> shows;
    // The three shows are started before any is waited for, so they meet while the capabilities
    // are still unknown.
    for (const char* room : {"!a:s", "!b:s", "!c:s"}) shows.push_back(rig.notifier->show(chat(QString::fromLatin1(room))));
    for (auto& shown : shows) ASSERT_TRUE(test::runGuarded(std::move(shown)));
    ASSERT_EQ(rig.server->notifies.size(), 3u);
    EXPECT_EQ(rig.server->capabilityAsks, 1) << "the chats waiting together share one ask";
    // Ids given by the server; three different ones in the set mean no chat took over another's
    // notification.
    std::set<quint32> fresh;
    for (const test::NotifyCall& call : rig.server->notifies) {
        EXPECT_EQ(call.replaces, 0u);
        fresh.insert(call.id);
    }
    EXPECT_EQ(fresh.size(), 3u) << "one new notification per chat";
    const auto pictureOf = [](const test::NotifyCall& call) { return call.hints.value(QStringLiteral("image-path")).toString(); };
    QString first;
    // The call of !a:s is found by its id hint, since the burst may arrive in a different order
    // than it was started.
    for (const test::NotifyCall& call : rig.server->notifies)
        if (call.hints.value(QStringLiteral("x-tolm-notification-id")).toUInt() == notificationId(QStringLiteral("!a:s")))
            first = pictureOf(call);
    ASSERT_FALSE(first.isEmpty());
    rig.show(chat(QStringLiteral("!a:s"), QStringLiteral("again")));
    EXPECT_EQ(pictureOf(rig.server->notifies.back()), first) << "the same picture is not written again";
    // One file for each of the three chats, though their avatars are alike, and none added by the
    // repeated show.
    EXPECT_EQ(QDir(rig.pictures.path()).entryList(QDir::Files).size(), 3);
}

// Many notifications asking for one avatar at once draw it once; the ones
// after it read the kept picture.
TEST(DesktopNotifierTest, ABurstDrawsEachAvatarOnce) {
    NotificationAvatars avatars([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    struct Case {
        ChatNetwork network;
        int drawings;
    };
    // The initials; then only the network's badge over the kept initials.
    for (const Case& c : {Case{ChatNetwork::vantor, 1}, Case{ChatNetwork::telegram, 1}}) {
        SCOPED_TRACE(int(c.network));
        // The counter runs on over both cases, so each case looks at the difference. The second
        // relies on the initials kept from the first, so their order counts.
        const int before = avatars.drawings();
        const NotificationAvatar avatar{false, QStringLiteral("@anna:s"), QStringLiteral("Anna"), std::nullopt, c.network};
        std::vector<QCoro::Task<std::optional<QByteArray>>> asks;
        // The 20 asks are all started before the first is waited for; they have to share one
        // drawing in progress.
        for (int i = 0; i < 20; ++i) asks.push_back(avatars.png(avatar, false, 168));
        std::set<QByteArray> pictures;
        for (auto& ask : asks) {
            const auto picture = test::runGuarded(std::move(ask));
            // The outer optional tells whether the guarded run gave a result, the inner one
            // whether there is a picture.
            ASSERT_TRUE(picture.has_value());
            ASSERT_TRUE(picture->has_value());
            pictures.insert(**picture);
        }
        // The set folds equal bytes together, so a size of 1 means the 20 pictures are identical.
        EXPECT_EQ(pictures.size(), 1u);
        EXPECT_EQ(avatars.drawings() - before, c.drawings);
        const auto again = test::runGuarded(avatars.png(avatar, false, 168));
        ASSERT_TRUE(again && *again);
        EXPECT_EQ(avatars.drawings() - before, c.drawings) << "the kept picture is read";
    }
}

TEST(DesktopNotifierTest, ABurstOfOneChatStaysOneNotification) {
    BusRig rig;
    std::vector<QCoro::Task<void>> shows;
    for (int i = 0; i < 6; ++i) shows.push_back(rig.notifier->show(chat(QStringLiteral("!a:s"), QStringLiteral("line %1").arg(i))));
    for (auto& s : shows) ASSERT_TRUE(test::runGuarded(std::move(s)));
    // How many of the six reach the server is left open, since a later one may overtake those
    // still waiting. What must hold is one id and the newest text last.
    ASSERT_FALSE(rig.server->notifies.empty());
    std::set<quint32> ids;
    for (const auto& call : rig.server->notifies) ids.insert(call.id);
    EXPECT_EQ(ids.size(), 1u) << "every later post replaces the first, none adds a second";
    EXPECT_EQ(rig.server->notifies.back().body, QStringLiteral("line 5")) << "the newest wins";
}

// A chat's alerting message overtaken by quiet ones before its Notify went
// out: the alert is not lost, and it sounds once.
TEST(DesktopNotifierTest, AnOvertakenAlertStillSoundsOnce) {
    BusRig rig;
    std::vector<QCoro::Task<void>> shows;
    for (int i = 0; i < 6; ++i) {
        auto n = chat(QStringLiteral("!a:s"), QStringLiteral("line %1").arg(i));
        n.attention = i == 0;  // only the first message of the chat alerts
        shows.push_back(rig.notifier->show(std::move(n)));
    }
    for (auto& s : shows) ASSERT_TRUE(test::runGuarded(std::move(s)));
    ASSERT_FALSE(rig.server->notifies.empty());
    // The alert may go out with the first message or with a later one that took its place, so the
    // calls with urgency 1 are counted instead of looking at a fixed one.
    int alerts = 0;
    for (const auto& call : rig.server->notifies)
        if (call.hints.value(QStringLiteral("urgency")).toInt() == 1) {
            ++alerts;
            EXPECT_EQ(call.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        }
    EXPECT_EQ(alerts, 1);
    rig.show(chat(QStringLiteral("!a:s"), QStringLiteral("later")));
    // The message before this did alert and was posted. After the close a quiet one must come out
    // with urgency 0, so no alert is carried over from before.
    ASSERT_TRUE(test::runGuarded(rig.notifier->cancel(QStringLiteral("!a:s"))));
    auto quiet = chat(QStringLiteral("!a:s"), QStringLiteral("after the close"));
    quiet.attention = false;
    rig.show(quiet);
    EXPECT_EQ(rig.server->notifies.back().hints.value(QStringLiteral("urgency")).toInt(), 0)
        << "nothing is owed once posted";
}

TEST(DesktopNotifierTest, ButtonsFollowTheServerAndTheRequest) {
    struct Case {
        const char* name;
        QStringList caps;
        // Alters the standard request before it is shown, so that a case can take away the reply
        // hint, the actions or the lines.
        std::function<void(ChatNotification&)> change;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {"no actions capability", {QStringLiteral("body")}, [](ChatNotification&) {}, {}},
        {"no inline replies", {QStringLiteral("actions")}, [](ChatNotification&) {},
         {QStringLiteral("default"), QStringLiteral("read")}},
        {"replying not offered", kFullServer, [](ChatNotification& n) { n.actions->replyHint.reset(); },
         {QStringLiteral("default"), QStringLiteral("read")}},
        {"hidden by the lock", kFullServer,
         [](ChatNotification& n) {
             n.hidden = true;
             n.actions.reset();
             n.lines.clear();
         },
         {QStringLiteral("default")}},
        {"no lines (no preview)", kFullServer, [](ChatNotification& n) { n.lines.clear(); }, {QStringLiteral("default")}},
    };
    for (const auto& c : cases) {
        // A new rig for each case, because the capabilities are asked once and then kept.
        BusRig rig(c.caps);
        auto n = chat(QStringLiteral("!a:s"));
        c.change(n);
        rig.show(n);
        ASSERT_EQ(rig.server->notifies.size(), 1u) << c.name;
        QStringList keys;
        const auto& actions = rig.server->notifies[0].actions;
        // Keys sit at the even places, labels at the odd ones.
        for (int i = 0; i < actions.size(); i += 2) keys << actions[i];
        EXPECT_EQ(keys, c.keys) << c.name;
        if (!c.caps.contains(QStringLiteral("body-markup"))) {
            EXPECT_EQ(rig.server->notifies[0].body, QStringLiteral("hello")) << c.name;
        }
    }
}

TEST(DesktopNotifierTest, AnswersComeOnlyFromTheOwningServerAndNeverWhileLocked) {
    BusRig rig;
    rig.show(chat(QStringLiteral("!a:s")));
    const quint32 id = rig.server->notifies.at(0).id;

    // Another program on the bus sends the same signals for that id.
    QDBusConnection spoof = rig.bus.connect(QStringLiteral("spoof"));
    test::sendNotificationSignal(spoof, QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), QStringLiteral("read")});
    test::sendNotificationSignal(spoof, QStringLiteral("NotificationReplied"),
                                 {QVariant::fromValue(id), QStringLiteral("spoofed")});
    // The owner's signal for an id it never gave this app.
    rig.server->invokeAction(id + 1000, QStringLiteral("read"));
    // A marker: the owner's own signal, after the others.
    rig.server->reply(id, QStringLiteral("  hi there "));
    ASSERT_TRUE(test::spinUntil([&] { return !rig.answers.empty(); }));
    // The owner's reply was sent last, so its arrival marks the point where the others should have
    // been dropped. The text comes out trimmed: "  hi there " gives "hi there".
    ASSERT_EQ(rig.answers.size(), 1u) << "only the owner's signal was taken";
    EXPECT_EQ(rig.answers[0], (NotificationAnswer{QStringLiteral("!a:s"), QStringLiteral("hi there")}));

    rig.locked = true;
    rig.server->invokeAction(id, QStringLiteral("read"));
    rig.server->reply(id, QStringLiteral("while locked"));
    // The click on the notification itself still brings the app up while locked. Sent after the
    // other two on the same connection, it also shows that those were handled by then.
    rig.server->invokeAction(id, QStringLiteral("default"));
    ASSERT_TRUE(test::spinUntil([&] { return rig.opened == 1; }));
    EXPECT_EQ(rig.answers.size(), 1u) << "nothing is answered while the lock is on";
    EXPECT_TRUE(rig.taps.empty()) << "a click while locked opens no chat";

    rig.locked = false;
    rig.server->invokeAction(id, QStringLiteral("read"));
    rig.server->invokeAction(id, QStringLiteral("default"));
    // default was sent after read, so once the tap is in, the answer to read must be there too. An
    // answer without a text means mark as read.
    ASSERT_TRUE(test::spinUntil([&] { return rig.taps.size() == 1; }));
    ASSERT_EQ(rig.answers.size(), 2u);
    EXPECT_EQ(rig.answers[1], (NotificationAnswer{QStringLiteral("!a:s"), std::nullopt}));
    EXPECT_EQ(rig.taps[0], QStringLiteral("!a:s"));
}

TEST(DesktopNotifierTest, NoServerOnTheBusIsQuiet) {
    // No fake server here: show and both cancels still have to run to their end without an error.
    BusRig rig({}, false);
    ASSERT_TRUE(rig.bus.running());
    rig.show(chat(QStringLiteral("!a:s")));
    ASSERT_TRUE(test::runGuarded(rig.notifier->cancel(QStringLiteral("!a:s"))));
    ASSERT_TRUE(test::runGuarded(rig.notifier->cancelAll()));

    // No bus at all.
    DesktopNotifications none([] { return QDBusConnection(QStringLiteral("no-such-connection")); });
    EXPECT_EQ(test::runGuarded(none.capabilities()), QStringList());
    // The guarded run finished, so the outer optional is set; no server gave an id, so the inner
    // one is empty.
    EXPECT_EQ(test::runGuarded(none.notify(DesktopNotice{})), std::optional<std::optional<quint32>>(std::optional<quint32>()));
    EXPECT_FALSE(none.connected());
}

TEST(DesktopNotifierTest, DesktopNotificationsOffStillFlashesAndACancelDropsAPendingShow) {
    BusRig rig;
    // Switching the notifications off stops the Notify alone; the flash handler is still called.
    rig.notifier->setShows(false);
    rig.show(chat(QStringLiteral("!a:s")));
    EXPECT_EQ(rig.flashed, 1);
    EXPECT_TRUE(rig.server->notifies.empty());

    rig.notifier->setShows(true);
    rig.notifier->setFlashes(false);
    // The cancel starts while the show is still under way. Either the Notify never went out or it
    // was followed by a close; timing decides which, and the check accepts both.
    auto showing = rig.notifier->show(chat(QStringLiteral("!b:s")));
    auto cancelling = rig.notifier->cancel(QStringLiteral("!b:s"));
    ASSERT_TRUE(test::runGuarded(std::move(showing)));
    ASSERT_TRUE(test::runGuarded(std::move(cancelling)));
    EXPECT_TRUE(rig.server->notifies.empty() || !rig.server->closes.empty()) << "a cancelled show is not left on screen";
    EXPECT_EQ(rig.flashed, 1);
}

} // namespace
} // namespace tolm
