/*
 * Drives the conversation shortcuts and the phone notifier against in-memory fakes, so that
 * channel calls and posted notices can be counted and read back. The first test publishes
 * shortcuts directly and watches when a repeat reaches the channel. The second sends chat
 * notifications through AndroidSystemNotifier, where one show() can feed both fakes: the notice
 * goes to RecordingPhone and the shortcut to RecordingChannel. The recorded lists grow through a
 * whole test, so each expected count depends on the steps before it.
 */
#include "features/notifications/desktop_notifier.h"
#include "features/notifications/phone_notifier.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

class RecordingChannel final : public ShortcutChannel {
public:
    QCoro::Task<std::optional<bool>> invoke(QString method, QVariantMap argument) override {
        calls.emplace_back(method, argument);
        std::optional<bool> copy = answer;
        co_return copy;
    }
    std::vector<std::pair<QString, QVariantMap>> calls;
    // Tests change this between publishes; nullopt plays a channel that gives no answer, which
    // publish() reports as false.
    std::optional<bool> answer = true;
};

class RecordingPhone final : public PhoneNotificationService {
public:
    QCoro::Task<void> show(PhoneNotice n) override {
        shown.push_back(n);
        co_return;
    }
    QCoro::Task<void> cancel(quint32 id) override {
        cancelled.push_back(id);
        co_return;
    }
    std::vector<PhoneNotice> shown;
    std::vector<quint32> cancelled;
};

// The icon keeps sharing its buffer through these copies, as QByteArray is implicitly shared. Two
// shortcuts built from one id and one icon object are therefore equal down to the data pointer.
ConversationShortcut shortcut(const QString& id, QByteArray icon) {
    ConversationShortcut s;
    s.id = id;
    s.title = QStringLiteral("T");
    s.notificationId = notificationId(id);
    s.icon = icon;
    return s;
}

TEST(ConversationShortcutsTest, RepeatsAreSkippedOnlyRightAfterThemselves) {
    auto channel = std::make_shared<RecordingChannel>();
    ConversationShortcuts shortcuts(channel);
    const QByteArray icon("png-bytes");
    EXPECT_TRUE(test::run(shortcuts.publish(shortcut(QStringLiteral("!a"), icon))));
    EXPECT_TRUE(test::run(shortcuts.publish(shortcut(QStringLiteral("!a"), icon))));
    EXPECT_EQ(channel->calls.size(), 1u) << "two identical publishes in a row make one call";
    // The memory holds one shortcut, not one per id, so publishing !b makes !a new again: the
    // count goes from 1 to 2 to 3.
    test::run(shortcuts.publish(shortcut(QStringLiteral("!b"), icon)));
    test::run(shortcuts.publish(shortcut(QStringLiteral("!a"), icon)));
    EXPECT_EQ(channel->calls.size(), 3u) << "A, B, then A again calls the channel again";
    // This constructor makes a deep copy. A plain copy of icon would share the buffer and pass as
    // a repeat.
    const QByteArray samePixels = QByteArray(icon.constData(), icon.size());
    test::run(shortcuts.publish(shortcut(QStringLiteral("!a"), samePixels)));
    EXPECT_EQ(channel->calls.size(), 4u) << "a new buffer with the same bytes is a change";

    // invoke() records before it answers, so the failed publish still counts: 4 becomes 5, and the
    // retry makes 6.
    channel->answer = std::nullopt;
    EXPECT_FALSE(test::run(shortcuts.publish(shortcut(QStringLiteral("!c"), icon))));
    channel->answer = true;
    test::run(shortcuts.publish(shortcut(QStringLiteral("!c"), icon)));
    EXPECT_EQ(channel->calls.size(), 6u) << "an unanswered publish is not remembered";

    test::run(shortcuts.retain({}));
    EXPECT_FALSE(shortcuts.lastPublished());
    EXPECT_EQ(channel->calls.back().first, QStringLiteral("retain"));
    // No person is set on this shortcut, so the map has no personKey entry.
    const auto map = shortcut(QStringLiteral("!a"), icon).toMap();
    EXPECT_EQ(map.keys().size(), 5) << "id, title, notificationId, group and the icon";
}

TEST(AndroidNotifierTest, ShortcutsButtonsAndChannelsFollowTheRequest) {
    auto phone = std::make_shared<RecordingPhone>();
    auto channel = std::make_shared<RecordingChannel>();
    auto clock = std::make_shared<test::FakeClock>();
    auto avatars = std::make_shared<NotificationAvatars>(
        [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }, clock);
    AndroidSystemNotifier notifier(phone, avatars, channel, clock);

    ChatNotification n;
    n.roomId = QStringLiteral("!d:s");
    n.title = QStringLiteral("Anna");
    n.body = QStringLiteral("hi");
    n.direct = true;
    n.sound = true;
    // No sound and no vibration together differ from the standard alert, which is why the notice
    // gets a messages_own_ channel and does not vibrate.
    n.alert = ChatAlert{ChatSound::none(), ChatVibration::off};
    const NotificationAvatar anna{false, QStringLiteral("@anna:s"), QStringLiteral("Anna"), std::nullopt, ChatNetwork::vantor};
    n.avatar = anna;
    n.lines = {NotificationLine{QStringLiteral("@anna:s"), QStringLiteral("Anna"), anna, QStringLiteral("hi"), {}}};
    n.actions = NotificationActions{std::nullopt, QStringLiteral("Reply"), QStringLiteral("Mark as read")};
    ASSERT_TRUE(test::runGuarded(notifier.show(n)));
    ASSERT_EQ(phone->shown.size(), 1u);
    EXPECT_EQ(phone->shown[0].id, notificationId(QStringLiteral("!d:s")));
    EXPECT_FALSE(phone->shown[0].replyButton) << "no reply hint, no reply button";
    EXPECT_TRUE(phone->shown[0].readButton);
    EXPECT_FALSE(phone->shown[0].vibrates);
    EXPECT_TRUE(phone->shown[0].channelId.startsWith(QStringLiteral("messages_own_")));
    ASSERT_EQ(channel->calls.size(), 1u);
    EXPECT_EQ(channel->calls[0].second.value(QStringLiteral("personKey")).toString(), QStringLiteral("@anna:s"))
        << "a direct chat's shortcut takes the person of its last line";

    auto hidden = n;
    hidden.hidden = true;
    hidden.direct = false;
    ASSERT_TRUE(test::runGuarded(notifier.show(hidden)));
    EXPECT_EQ(channel->calls.size(), 1u) << "a hidden request publishes no shortcut";

    // Copied from n, not from hidden, so the alert is still the chat's own and the empty channelId
    // comes from sound = false alone.
    auto quiet = n;
    quiet.sound = false;
    ASSERT_TRUE(test::runGuarded(notifier.show(quiet)));
    EXPECT_TRUE(phone->shown.back().channelId.isEmpty()) << "without sound the standard alert";
}

} // namespace
} // namespace tolm
