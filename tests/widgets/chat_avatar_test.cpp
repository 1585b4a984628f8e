/*
 * Checks how a chat's avatar is assembled from its summary, when its online dot may show, and who
 * wears the verified badge. Two small builders make the summaries, and a fake service hands out
 * one presence feed per user, which a test emits into by hand. The avatars are real widgets,
 * examined through their child widgets and geometry. Only the presence test needs a provider scope
 * and has to show the widget first, because the feed is asked for by the avatar itself. The
 * verified badge rule is tested last, as plain functions without a widget.
 */
#include "widgets/chat_avatar.h"

#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "widgets/badges.h"
#include "widgets/provider_scope.h"

#include <gtest/gtest.h>

#include <map>

using namespace tolm;

namespace chat_avatar_cases {

namespace {

const ServiceAccountIds kIds = ServiceAccountIds::forDomain(QStringLiteral("s"));

// Sets isDirect and partnerId together, since the cases below depend on both: the partner's id
// decides between an ordinary user, the agent and the official bot.
ChatSummary direct(QString partner, ChatNetwork network = ChatNetwork::vantor) {
    ChatSummary s;
    s.id = QStringLiteral("!room:s");
    s.title = QStringLiteral("Anna Lee");
    s.isDirect = true;
    s.partnerId = std::move(partner);
    s.network = network;
    return s;
}

// Leaves isDirect and partnerId at their defaults. Tests add the saved flags or a partner id on
// top to get the special kinds of chat.
ChatSummary group(ChatNetwork network = ChatNetwork::vantor) {
    ChatSummary s;
    s.id = QStringLiteral("!group:s");
    s.title = QStringLiteral("Team");
    s.network = network;
    return s;
}

// Presence feeds per user, driven by the test.
class PresenceProfile final : public NotBuiltProfile {
public:
    // The first call for a user creates the feed and stores it through the map reference; later
    // calls return the same one. The test and the avatar therefore share one feed object, and what
    // the test emits reaches the avatar.
    FeedPtr<std::optional<UserPresence>> watchPresence(QString userId) override {
        auto& feed = feeds[userId];
        if (!feed) feed = std::make_shared<Feed<std::optional<UserPresence>>>();
        return feed;
    }
    // A key exists only after watchPresence was called with that id, so a missing key shows that
    // nobody asked for that user.
    std::map<QString, FeedPtr<std::optional<UserPresence>>> feeds;
};

class PresenceService final : public NotBuiltChatService {
public:
    // The body runs after the profile member is built, so its address is ready to hand over. The
    // answers hold a plain pointer, which stays good only as long as this service lives.
    PresenceService() {
        Answers answers;
        answers.profile = &profile;
        answerWith(answers);
    }
    PresenceProfile profile;
};

} // namespace

TEST(ChatAvatarTest, PartsByKindOfChat) {
    ChatSummary saved = group();
    saved.isSaved = true;
    ChatSummary tgSaved = group(ChatNetwork::telegram);
    tgSaved.isTelegramSaved = true;
    struct Case {
        const char* name;
        ChatSummary summary;
        bool bookmark;
        const char* badge;  // objectName of the network badge, or null
        bool mayShowOnline;
    };
    const Case cases[] = {
        {"own direct", direct("@anna:s"), false, nullptr, true},
        // Bridged partners show the badge and never the dot.
        {"telegram direct", direct("@tg:s", ChatNetwork::telegram), false, "telegram-badge", false},
        {"whatsapp group", group(ChatNetwork::whatsapp), false, "whatsapp-badge", false},
        {"agent", direct(kIds.agent), false, nullptr, false},
        {"official bot", direct(kIds.officialBot), false, nullptr, false},
        {"group", group(), false, nullptr, false},
        {"saved", saved, true, nullptr, false},
        // The Telegram saved portal: bookmark inside the Telegram badge.
        {"telegram saved", tgSaved, true, "telegram-badge", false},
    };
    for (const auto& c : cases) {
        ChatAvatar view(c.summary, 54, true, kIds);
        // A bookmark takes the place of the avatar, so avatar() must be null exactly when the case
        // expects a bookmark.
        EXPECT_EQ(view.avatar() == nullptr, c.bookmark) << c.name;
        EXPECT_EQ(view.look().mayShowOnline, c.mayShowOnline) << c.name;
        auto* badge = view.findChild<NetworkBadge*>();
        if (c.badge) {
            // Must be an ASSERT, because the next line dereferences the badge. A failure here ends
            // the whole test, not just this case.
            ASSERT_NE(badge, nullptr) << c.name;
            EXPECT_EQ(badge->objectName().toStdString(), c.badge) << c.name;
        } else {
            EXPECT_EQ(badge, nullptr) << c.name;
        }
        // The dot shows only where it may.
        view.setOnline(true);
        EXPECT_EQ(view.showsOnlineDot(), c.mayShowOnline) << c.name;
    }
    // Pickers and previews never show the dot.
    ChatAvatar picker(direct("@anna:s"), 40, false, kIds);
    picker.setOnline(true);
    EXPECT_FALSE(picker.showsOnlineDot());
}

TEST(ChatAvatarTest, BadgeAndDotStandOutWithoutClipping) {
    const QRectF badge = networkBadgeRect(54);
    // The badge is 0.36 of the avatar: 54 * 0.36 = 19.44.
    EXPECT_NEAR(badge.width(), 19.44, 1e-9);
    // The badge's centre lies on the circle at 45°.
    const QPointF centre = badge.center() - QPointF(27, 27);
    // With a radius of 27 the centre lies 27 * 0.7071 = 19.09 right of and below the middle, at
    // about 46.09. Half the badge, 9.72, then reaches 55.81, past the 54 of the avatar.
    EXPECT_NEAR(std::hypot(centre.x(), centre.y()), 27, 1e-9);
    EXPECT_NEAR(centre.x(), centre.y(), 1e-9);

    ChatAvatar view(direct("@tg:s", ChatNetwork::telegram), 54, true, kIds);
    auto* shown = view.findChild<NetworkBadge*>();
    ASSERT_NE(shown, nullptr);
    // A child widget is cut at its parent's rect, so the view has to be larger than the avatar
    // circle to leave room for the overhang.
    EXPECT_TRUE(view.rect().contains(shown->geometry())) << "badge clipped";
    ChatAvatar own(direct("@anna:s"), 48, true, kIds);
    own.setOnline(true);
    auto* dot = own.findChild<QWidget*>(QStringLiteral("online-dot"));
    ASSERT_NE(dot, nullptr);
    // The avatar was never shown, so isVisible() would be false whatever the dot's state.
    // isVisibleTo asks whether the dot would appear once its parent does.
    EXPECT_TRUE(dot->isVisibleTo(&own));
    EXPECT_TRUE(own.rect().contains(dot->geometry())) << "dot clipped";
}

TEST(ChatAvatarTest, FollowsThePartnersPresenceWhileShown) {
    auto service = std::make_shared<PresenceService>();
    ProviderScope scope({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
    auto* view = new ChatAvatar(direct("@anna:s"), 48, true, kIds, std::nullopt, nullptr, groupRef(service, &ChatService::media),
                               groupRef(service, &ChatService::profile));
    scope.setChild(view);
    scope.show();
    // Looked up only after the scope is shown. at() throws if the avatar never asked for this
    // partner, where operator[] would quietly add an empty entry.
    auto feed = service->profile.feeds.at(QStringLiteral("@anna:s"));
    EXPECT_FALSE(view->showsOnlineDot());
    feed->emit(UserPresence{true, std::nullopt});
    EXPECT_TRUE(view->showsOnlineDot());
    // A stream that fails after being online keeps the dot.
    feed->emitError(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_TRUE(view->showsOnlineDot());
    // An empty presence is a value and turns the dot off, unlike the error before it, which left
    // the last state standing.
    feed->emit(std::nullopt);
    EXPECT_FALSE(view->showsOnlineDot());
    // Hidden rows stop listening.
    scope.hide();
    EXPECT_EQ(feed->listenerCount(), 0u);
    // Bridged partners are not watched at all.
    auto* bridged =
        new ChatAvatar(direct("@tg:s", ChatNetwork::telegram), 48, true, kIds, std::nullopt, &scope, groupRef(service, &ChatService::media),
                      groupRef(service, &ChatService::profile));
    bridged->show();
    EXPECT_EQ(service->profile.feeds.count(QStringLiteral("@tg:s")), 0u);
}

TEST(ChatAvatarTest, VerifiedBadgeRule) {
    const std::set<QString> verified{QStringLiteral("@vip:s")};
    const std::set<QString> none;
    // No partner and an empty partner id both mean no badge.
    EXPECT_FALSE(wearsVerifiedBadge(std::nullopt, verified, kIds));
    EXPECT_FALSE(wearsVerifiedBadge(QString(), verified, kIds));
    // The agent and the official bot wear the badge by their ids alone, even with an empty
    // verified set.
    EXPECT_TRUE(wearsVerifiedBadge(kIds.agent, none, kIds));
    EXPECT_TRUE(wearsVerifiedBadge(kIds.officialBot, none, kIds));
    EXPECT_TRUE(wearsVerifiedBadge(QStringLiteral("@vip:s"), verified, kIds));
    EXPECT_FALSE(wearsVerifiedBadge(QStringLiteral("@anna:s"), verified, kIds));

    ChatSummary withVip = group();
    // The partner id is in the verified set but isDirect stays false, so this case shows that a
    // verified id is not enough outside a direct chat.
    withVip.partnerId = QStringLiteral("@vip:s");
    ChatSummary saved = direct(QStringLiteral("@vip:s"));
    // Direct and with a verified partner, yet the saved flag wins and the chat gets no badge.
    saved.isSaved = true;
    struct Case {
        const char* name;
        ChatSummary summary;
        const std::set<QString>* set;
        bool wears;
    } const cases[] = {
        {"official bot, empty set", direct(kIds.officialBot), &none, true},
        {"verified partner", direct(QStringLiteral("@vip:s")), &verified, true},
        {"plain partner", direct(QStringLiteral("@anna:s")), &verified, false},
        {"group with a verified member", withVip, &verified, false},
        {"saved messages", saved, &verified, false},
    };
    for (const auto& c : cases) EXPECT_EQ(chatWearsVerifiedBadge(c.summary, *c.set, kIds), c.wears) << c.name;
}

} // namespace chat_avatar_cases
