/*
 * Pins down the rules of the chat models: which draft and date a chat row shows, who may remove
 * whom, how copies differ from their source, and how people are sorted and merged. Many tests run
 * a table of cases, some starting from a default that each row alters. Times are minutes after one
 * fixed moment, so their order can be read from the numbers. Results are often compared as whole
 * values, which makes the equality operators part of what is tested. Tests change only their own
 * locals and can run in any order.
 */
#include "data/models.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

// A fixed moment instead of the current time keeps every run the same.
const QDateTime t0 = QDateTime(QDate(2024, 5, 1), QTime(12, 0));

QDateTime at(int minutes) { return t0.addSecs(minutes * 60); }

ChatDraft draft(const QString& text, int minute, std::optional<QString> replyTo = std::nullopt) {
    return ChatDraft{text, std::move(replyTo), at(minute)};
}

// Runs edit on a plain summary before it is moved into a shared pointer to const; after that the
// row can no longer be changed through the pointer.
ChatSummaryPtr row(QString id, QString title, auto&& edit) {
    ChatSummary s;
    s.id = std::move(id);
    s.title = std::move(title);
    edit(s);
    return std::make_shared<const ChatSummary>(std::move(s));
}

// Keeps order and repeats, so comparing its result checks sorting and duplicates at once.
std::vector<QString> ids(const std::vector<Person>& people) {
    std::vector<QString> out;
    for (const auto& p : people) out.push_back(p.mxid);
    return out;
}

} // namespace

// The later of last activity and draft date wins, but a draft takes part only if it has text or a
// reply target. With activity at minute 1 and an empty draft at 5 the date stays 1; giving that
// draft a reply target makes it 5.
TEST(ChatSummaryTest, SortDateCountsOnlyADraftWithContent) {
    struct Case {
        const char* name;
        std::optional<QDateTime> lastActivity;
        std::optional<ChatDraft> draft;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"activity only", at(1), std::nullopt, at(1)},
        {"newer draft with text", at(1), draft("hi", 5), at(5)},
        {"older draft with text", at(5), draft("hi", 1), at(5)},
        {"newer empty draft is ignored", at(1), draft("", 5), at(1)},
        {"empty draft with reply target counts", at(1), draft("", 5, QStringLiteral("$e")), at(5)},
        {"draft without activity", std::nullopt, draft("hi", 3), at(3)},
        {"empty draft without activity", std::nullopt, draft("", 3), std::nullopt},
    };
    for (const auto& c : cases) {
        ChatSummary s;
        s.lastActivity = c.lastActivity;
        s.draft = c.draft;
        EXPECT_EQ(s.sortDate(), c.expected) << c.name;
    }
}

// The starting row passes every rule, so each edit shows the effect of its own change.
TEST(ChatSummaryTest, ShownDraftFollowsItsRules) {
    struct Case {
        const char* name;
        std::function<void(ChatSummary&)> edit;
        bool shown;
    };
    const Case cases[] = {
        {"plain draft", [](ChatSummary&) {}, true},
        {"no draft", [](ChatSummary& s) { s.draft.reset(); }, false},
        {"empty draft", [](ChatSummary& s) { s.draft = draft("", 5); }, false},
        {"reply target only", [](ChatSummary& s) { s.draft = draft("", 5, QStringLiteral("$r")); }, true},
        {"read-only chat", [](ChatSummary& s) { s.canSend = false; }, false},
        {"forum aggregate row", [](ChatSummary& s) { s.isForum = true; }, false},
        {"topic row with text", [](ChatSummary& s) { s.forumId = QStringLiteral("!f"); }, true},
        {"topic row with reply only",
         [](ChatSummary& s) {
             // A reply target alone is enough in an ordinary chat but not in a topic row, where
             // the draft needs text.
             s.forumId = QStringLiteral("!f");
             s.draft = draft("", 5, QStringLiteral("$r"));
         },
         false},
        {"unread arrived after the draft",
         [](ChatSummary& s) {
             // The draft is from minute 5. It is hidden only when something is unread and the last
             // activity is later; the cases below take away one of the two conditions at a time.
             s.unreadCount = 2;
             s.lastActivity = at(9);
         },
         false},
        {"unread but older than the draft",
         [](ChatSummary& s) {
             s.unreadCount = 2;
             // Same minute as the draft: on a tie the draft is still shown.
             s.lastActivity = at(5);
         },
         true},
        {"newer activity but nothing unread", [](ChatSummary& s) { s.lastActivity = at(9); }, true},
        {"unread without activity time", [](ChatSummary& s) { s.unreadCount = 3; }, true},
    };
    for (const auto& c : cases) {
        ChatSummary s;
        s.canSend = true;
        s.draft = draft("hello", 5);
        s.lastActivity = at(1);
        // Comes after the defaults, so that an edit can replace or clear them.
        c.edit(s);
        EXPECT_EQ(s.shownDraft().has_value(), c.shown) << c.name;
        // The draft is dereferenced only where one is expected, and it has to be the stored draft
        // unchanged.
        if (c.shown) {
            EXPECT_EQ(*s.shownDraft(), *s.draft) << c.name;
        }
    }
}

// Fields that may be empty have two ways to be absent from the call: left out, they keep their
// value, and given as an empty optional of their own type, they are cleared.
TEST(ChatSummaryTest, CopyWithTellsSettingNoneFromKeeping) {
    ChatSummary s;
    s.id = QStringLiteral("!a");
    s.title = QStringLiteral("A");
    s.draft = draft("x", 1);
    s.lastActivity = at(2);
    s.lastMessage = LastMessage{true, QStringLiteral("me"), MessageKind::text};
    s.unreadCount = 4;
    s.pinOrder = 0.5;

    const auto kept = s.copyWith({.unreadCount = 7});
    EXPECT_EQ(kept.unreadCount, 7);
    EXPECT_EQ(kept.draft, s.draft);
    EXPECT_EQ(kept.lastActivity, s.lastActivity);
    EXPECT_EQ(kept.lastMessage, s.lastMessage);
    EXPECT_EQ(kept.pinOrder, 0.5);
    EXPECT_EQ(kept.title, QStringLiteral("A"));

    // Designated initializers must follow the order in which the fields are declared, so a new
    // field cannot be put just anywhere in these lists.
    const auto cleared = s.copyWith({.draft = std::optional<ChatDraft>(),
                                     .lastMessage = std::optional<LastMessage>(),
                                     .lastActivity = std::optional<QDateTime>()});
    EXPECT_FALSE(cleared.draft.has_value());
    EXPECT_FALSE(cleared.lastMessage.has_value());
    EXPECT_FALSE(cleared.lastActivity.has_value());
    // Still 4: the copy made above with 7 did not touch s.
    EXPECT_EQ(cleared.unreadCount, 4);

    const auto flags = s.copyWith({.mentionCount = 1, .isPinned = true,
                                   .typing = std::vector<QString>{QStringLiteral("Ann")},
                                   .isMuted = true, .markedUnread = true});
    EXPECT_EQ(flags.mentionCount, 1);
    EXPECT_TRUE(flags.isPinned && flags.isMuted && flags.markedUnread);
    EXPECT_EQ(flags.typing, std::vector<QString>{QStringLiteral("Ann")});
}

TEST(ChatSummaryTest, OfficialAndAgentRowsAreDirectChatsWithTheServiceAccounts) {
    // This local hides the ids helper, which cannot be called by that name inside this test.
    const auto ids = ServiceAccountIds::forDomain(QStringLiteral("chat.example"));
    EXPECT_EQ(ids.officialBot, QStringLiteral("@vantor=bot:chat.example"));
    EXPECT_EQ(ids.agent, QStringLiteral("@vantor=agent:chat.example"));
    ChatSummary s;
    s.isDirect = true;
    s.partnerId = ids.agent;
    EXPECT_TRUE(s.isAgent(ids));
    EXPECT_FALSE(s.isOfficial(ids));
    EXPECT_TRUE(s.isVerified(ids));
    // The partner is still the agent, so the refusal comes from the chat no longer being direct.
    s.isDirect = false;
    EXPECT_FALSE(s.isVerified(ids));
    s.isDirect = true;
    // The same name on another domain is not a service account; the full id has to match.
    s.partnerId = QStringLiteral("@vantor=bot:other.example");
    EXPECT_FALSE(s.isVerified(ids));
}

TEST(LastMessageTest, InTopicSetsOnlyTheTopicFields) {
    LastMessage m{false, QStringLiteral("Bob"), MessageKind::image, std::nullopt, false,
                  std::nullopt, QStringLiteral("pic"), MessageStatus::read};
    const auto t = m.inTopic(QStringLiteral("News"), true);
    EXPECT_EQ(t.topic, QStringLiteral("News"));
    EXPECT_TRUE(t.inGeneralTopic);
    // Putting the old topic fields back has to restore an equal message, which proves that inTopic
    // changed nothing else that equality sees.
    EXPECT_EQ(t.inTopic(m.topic, m.inGeneralTopic), m);
}

// Thresholds are tested on both sides: 100 and up is owner, 50 to 99 admin, and everything lower,
// negative levels included, member.
TEST(ChatMemberTest, RoleFollowsPowerLevel) {
    const std::pair<int, MemberRole> cases[] = {
        {100, MemberRole::owner}, {150, MemberRole::owner}, {99, MemberRole::admin},
        {50, MemberRole::admin},  {49, MemberRole::member}, {0, MemberRole::member},
        {-5, MemberRole::member},
    };
    for (auto [level, role] : cases) {
        ChatMember m;
        m.powerLevel = level;
        EXPECT_EQ(m.role(), role) << level;
    }
}

// Removing takes an own level that reaches the kick level and a target strictly below the own
// level. At 50 against 50 the first holds, so a member at 49 can be removed and one at 50 cannot.
TEST(ChatDetailsTest, CanRemoveOnlyLowerMembersWithKickRight) {
    ChatDetails d;
    d.ownUserId = QStringLiteral("@me:s");
    d.ownLevel = 50;
    d.kickLevel = 50;
    auto member = [](const char* id, int level) {
        ChatMember m;
        m.userId = QString::fromLatin1(id);
        m.powerLevel = level;
        return m;
    };
    EXPECT_TRUE(d.canRemove(member("@a:s", 0)));
    EXPECT_TRUE(d.canRemove(member("@a:s", 49)));
    EXPECT_FALSE(d.canRemove(member("@a:s", 50))) << "equal level";
    EXPECT_FALSE(d.canRemove(member("@a:s", 100)));
    // Level 0 would pass the level rule, so only the matching user id can refuse here.
    EXPECT_FALSE(d.canRemove(member("@me:s", 0))) << "own user";
    d.kickLevel = 75;
    EXPECT_FALSE(d.canRemove(member("@a:s", 0))) << "below the kick level";
    // Set back to 50 so that the direct chat is the only reason left for a refusal.
    d.kickLevel = 50;
    d.isDirect = true;
    EXPECT_FALSE(d.canRemove(member("@a:s", 0))) << "direct chat";
}

TEST(ChatDetailsTest, WithMutedAndJoinedCount) {
    ChatDetails d;
    d.members = {ChatMember{QStringLiteral("@a"), QStringLiteral("A"), {}, 0, false},
                 ChatMember{QStringLiteral("@b"), QStringLiteral("B"), {}, 0, true},
                 ChatMember{QStringLiteral("@c"), QStringLiteral("C"), {}, 0, false}};
    // The second member, whose last field is true, is not counted.
    EXPECT_EQ(d.joinedCount(), 2);
    EXPECT_EQ(d.withMuted(false), d);
    const auto muted = d.withMuted(true);
    EXPECT_TRUE(muted.muted);
    // Going back to unmuted gives an equal value, so withMuted changes nothing but the flag.
    EXPECT_EQ(muted.withMuted(false), d);
}

// Names decide within a role, not within a level: alice at 99 and Bob at 50 are both admins and
// sort by name. Lower-casing puts amy before Ben; by plain character codes the capital B would
// come first.
TEST(ModelRoutinesTest, SortedMembersByRoleThenLowerCasedName) {
    auto m = [](const char* name, int level) {
        return ChatMember{QString::fromLatin1(name), QString::fromLatin1(name), {}, level, false};
    };
    const auto sorted = sortedMembers({m("zed", 0), m("Bob", 50), m("amy", 0), m("Carl", 100),
                                       m("alice", 99), m("Ben", 10)});
    std::vector<QString> names;
    for (const auto& x : sorted) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Carl"), QStringLiteral("alice"),
                                           QStringLiteral("Bob"), QStringLiteral("amy"),
                                           QStringLiteral("Ben"), QStringLiteral("zed")}));
}

// Only the rows for zoe, the first Adam and bea count. Each of the others fails one condition: a
// saved chat, the Telegram network, a ghost partner, a chat that is not direct, no partner, or a
// partner already taken.
TEST(ModelRoutinesTest, ContactsOfTakesOwnNetworkDirectPartnersOnce) {
    auto direct = [](const char* partner, auto&& more) {
        // Captures by value, because the returned lambda runs inside row, after direct has
        // returned. more comes last and can override what was set before it.
        return [partner, more](ChatSummary& s) {
            s.isDirect = true;
            s.partnerId = QString::fromLatin1(partner);
            s.avatarUrl = QStringLiteral("mxc://s/") + QString::fromLatin1(partner).mid(1, 1);
            more(s);
        };
    };
    auto none = [](ChatSummary&) {};
    const std::vector<ChatSummaryPtr> chats = {
        row("!1", "zoe", direct("@zoe:s", none)),
        row("!2", "Adam", direct("@adam:s", none)),
        row("!3", "Adam again", direct("@adam:s", none)),
        row("!4", "saved", direct("@me:s", [](ChatSummary& s) { s.isSaved = true; })),
        row("!5", "tg saved", direct("@x:s", [](ChatSummary& s) { s.isTelegramSaved = true; })),
        row("!6", "tg", direct("@tgp:s", [](ChatSummary& s) { s.network = ChatNetwork::telegram; })),
        row("!7", "ghost", direct("@telegram=_42:s", none)),
        row("!8", "group", [](ChatSummary& s) { s.partnerId = QStringLiteral("@g:s"); }),
        row("!9", "no partner", [](ChatSummary& s) { s.isDirect = true; }),
        row("!10", "bea", direct("@bea:s", none)),
    };
    // contactsOf is handed this test, so the caller decides which ids are ghosts.
    const auto ghost = [](const QString& id) { return id.startsWith(QStringLiteral("@telegram=_")); };
    const auto people = contactsOf(chats, ghost);
    EXPECT_EQ(ids(people), (std::vector<QString>{QStringLiteral("@adam:s"), QStringLiteral("@bea:s"),
                                                 QStringLiteral("@zoe:s")}));
    EXPECT_EQ(people[0].name, QStringLiteral("Adam")) << "the first row wins";
    EXPECT_EQ(people[0].avatar, QStringLiteral("mxc://s/a"));
}

// The first list wins over the second: bob stays although the second list calls him Bobby. The
// merged list is sorted without regard to case, since by character codes Cy and Dee would come
// before al and bob.
TEST(ModelRoutinesTest, WithEverybodyAddsEachNewPersonOnceAndNeverTheOwnUser) {
    auto p = [](const char* id, const char* name) {
        return Person{QString::fromLatin1(id), QString::fromLatin1(name), {}, {}};
    };
    const auto out = withEverybody({p("@b:s", "bob"), p("@c:s", "Cy")},
                                   {p("@me:s", "Me"), p("@b:s", "Bobby"), p("@a:s", "al"),
                                    p("@a:s", "al twice"), p("@d:s", "Dee")},
                                   QStringLiteral("@me:s"));
    EXPECT_EQ(ids(out), (std::vector<QString>{QStringLiteral("@a:s"), QStringLiteral("@b:s"),
                                              QStringLiteral("@c:s"), QStringLiteral("@d:s")}));
    EXPECT_EQ(out[1].name, QStringLiteral("bob")) << "people keep their own record";
}

// Returns the keys that have to go, which are all but the last two of the list: from a, b, c, d it
// gives a and b.
TEST(ModelRoutinesTest, ReactionsGivingWayKeepsTheNewestTwo) {
    auto keys = [](std::initializer_list<const char*> l) {
        std::vector<QString> out;
        for (auto k : l) out.push_back(QString::fromUtf8(k));
        return out;
    };
    EXPECT_TRUE(reactionsGivingWay({}).empty());
    EXPECT_TRUE(reactionsGivingWay(keys({"a", "b"})).empty());
    EXPECT_EQ(reactionsGivingWay(keys({"a", "b", "c"})), keys({"a"}));
    EXPECT_EQ(reactionsGivingWay(keys({"a", "b", "c", "d"})), keys({"a", "b"}));
}

// The fraction is printed with a decimal even when whole, so 1 becomes 1.0, and an unknown total
// is printed as null.
TEST(ModelValuesTest, UploadProgressPrintsItsFractionOfTheTotalOrNull) {
    EXPECT_EQ(UploadProgress({0, std::nullopt}).toString(), QStringLiteral("UploadProgress(0.0 of null)"));
    EXPECT_EQ(UploadProgress({0.25, 4096}).toString(), QStringLiteral("UploadProgress(0.25 of 4096)"));
    EXPECT_EQ(UploadProgress({1, 10}).toString(), QStringLiteral("UploadProgress(1.0 of 10)"));
    EXPECT_EQ(UploadProgress({0.5, 3}), UploadProgress({0.5, 3}));
    EXPECT_NE(UploadProgress({0.5, 3}), UploadProgress({0.5, std::nullopt}));
}

TEST(ModelValuesTest, PersonEqualityIsByMxidAlone) {
    EXPECT_EQ((Person{QStringLiteral("@a:s"), QStringLiteral("A"), {}, {}}),
              (Person{QStringLiteral("@a:s"), QStringLiteral("Other"), QStringLiteral("mxc://x/y"), {}}));
    EXPECT_NE((Person{QStringLiteral("@a:s"), QStringLiteral("A"), {}, {}}),
              (Person{QStringLiteral("@b:s"), QStringLiteral("A"), {}, {}}));
}

TEST(ModelValuesTest, BridgeDevicesAndPresence) {
    DeviceSession d;
    d.displayName = QStringLiteral("Vantor Chat: мост WhatsApp");
    // The display name decides, and not by its start alone: the second name has the same beginning
    // and is no bridge.
    EXPECT_TRUE(d.isBridge());
    d.displayName = QStringLiteral("Vantor Chat: мост Signal");
    EXPECT_FALSE(d.isBridge());
    EXPECT_TRUE(UserPresence::onlineNow().online);
    EXPECT_FALSE(UserPresence::onlineNow().lastSeen.has_value());
    // Comparing addresses shows that both calls return one shared object rather than a new value
    // each time.
    EXPECT_EQ(&UserPresence::onlineNow(), &UserPresence::onlineNow());
}

// The address stays the same here; a changed token in the headers is enough to make two streams
// differ.
TEST(ModelValuesTest, VideoStreamComparesAddressAndHeaders) {
    VideoStream a{QStringLiteral("https://h/v"), {{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}};
    VideoStream b = a;
    EXPECT_EQ(a, b);
    b.headers[QStringLiteral("Authorization")] = QStringLiteral("Bearer u");
    EXPECT_NE(a, b);
}

TEST(ModelValuesTest, HashesFollowEquality) {
    const Person a{QStringLiteral("@a:s"), QStringLiteral("A"), {}, {}};
    const Person b{QStringLiteral("@a:s"), QStringLiteral("B"), QStringLiteral("mxc://s/x"), {}};
    EXPECT_EQ(qHash(a), qHash(b));
    // QSet looks for equals only among entries with the same hash. If qHash also took in the name,
    // these two equal people could both end up in the set.
    QSet<Person> people{a, b};
    EXPECT_EQ(people.size(), 1);
    VideoStream s{QStringLiteral("https://h/v"), {{QStringLiteral("A"), QStringLiteral("1")}}};
    EXPECT_EQ(qHash(s), qHash(VideoStream(s)));
}
