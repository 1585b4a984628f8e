/*
 * Tests the stored form of notifications and the rules that choose which chats notify. Snapshots
 * go through decode and encode as plain bytes first, then through save and load on a real file in
 * a temporary directory, with test::run driving each task to its result. The rules tests work in
 * memory: they build NotifyRules by chained withAlways calls, check list order, equality and JSON,
 * then feed the rules with hand-made chats to notifyExceptions. Each test builds its own data, so
 * they can run in any order.
 */
#include "features/notifications/notification_memory.h"
#include "data/models.h"
#include "data/notify_rules.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm {
namespace {

NotificationSnapshot decodeText(const char* text) { return FileNotificationMemory::decode(QByteArray(text)); }

// One valid pile object, spliced into the larger documents below as the value of a pile key. Its
// own "ids" entry doesn't count towards the handled ids, which are read from the top level.
const char* kPileOk = R"({"title":"T","direct":false,"telegram":false,"avatar":{"id":"a","name":"A"},"lines":[],"ids":["$1"],"reply":true})";

TEST(NotificationMemoryTest, TheReaderDropsOnlyWhatIsDamaged) {
    // Holds expected counts, not contents: how many piles and how many handled ids remain after
    // decoding the text.
    struct Case {
        const char* name;
        std::string text;
        std::size_t piles;
        std::size_t handled;
    };
    // A std::string is needed here because two const char pointers can't be joined with +.
    const std::string ok = kPileOk;
    // Damage has three reaches. A bad pile costs only itself, so "!a" survives beside "!b" with
    // its unknown network. A bad handled id is skipped alone: "$1", 5, "$2" gives 2. Unparsable
    // text, version 2 or an out-of-range time empties everything, including the valid handled
    // "$1".
    const std::vector<Case> cases{
        {"not JSON", "{", 0, 0},
        {"version 2", R"({"v":2,"piles":{"!a":)" + ok + R"(},"handled":["$1"]})", 0, 0},
        {"a good pile", R"({"v":1,"piles":{"!a":)" + ok + R"(},"handled":["$1"]})", 1, 1},
        {"network matrix drops that pile",
         R"({"v":1,"piles":{"!a":)" + ok + R"(,"!b":{"title":"T","direct":false,"telegram":false,"network":"matrix","avatar":{"id":"a","name":"A"},"lines":[],"ids":[]}},"handled":[]})",
         1, 0},
        {"a malformed line drops the pile",
         R"({"v":1,"piles":{"!a":{"title":"T","direct":false,"telegram":false,"avatar":{"id":"a","name":"A"},"lines":[{"senderId":"x"}],"ids":[]}},"handled":[]})",
         0, 0},
        {"a number among the handled ids", R"({"v":1,"piles":{},"handled":["$1",5,"$2"]})", 0, 2},
        {"a time beyond the dates empties the read",
         R"({"v":1,"piles":{"!a":{"title":"T","direct":false,"telegram":false,"avatar":{"id":"a","name":"A"},"lines":[],"ids":[],"alertedAt":9000000000000000}},"handled":["$1"]})",
         0, 0},
    };
    for (const auto& c : cases) {
        const auto s = FileNotificationMemory::decode(QByteArray::fromStdString(c.text));
        EXPECT_EQ(s.piles.size(), c.piles) << c.name;
        EXPECT_EQ(s.handled.size(), c.handled) << c.name;
    }
    // An unknown network is fatal on the pile itself but not on its avatar, and a time of the
    // wrong type costs only the time, unlike the oversized number above.
    const auto odd = decodeText(
        R"({"v":1,"piles":{"!a":{"title":"T","direct":true,"telegram":false,"avatar":{"id":"a","name":"A","network":"matrix"},"lines":[],"ids":[],"alertedAt":"1"}},"handled":[]})");
    // ASSERT rather than EXPECT, since piles[0] below would be out of bounds on an empty result.
    ASSERT_EQ(odd.piles.size(), 1u);
    EXPECT_EQ(odd.piles[0].second.avatar.network, ChatNetwork::vantor) << "an unknown avatar network is the own one";
    EXPECT_FALSE(odd.piles[0].second.alertedAt) << "a string time is no time";
}

TEST(NotificationMemoryTest, PilesAreWrittenWithTheirNetworkAndReadBackInOrder) {
    NotificationSnapshot s;
    PileSnapshot tg;
    tg.title = QStringLiteral("Telegram chat");
    tg.network = ChatNetwork::telegram;
    tg.avatar = NotificationAvatar::savedAvatar();
    PileSnapshot wa;
    wa.title = QStringLiteral("WhatsApp chat");
    wa.network = ChatNetwork::whatsapp;
    wa.channel = true;
    // The 123 milliseconds make a loss of precision visible: stored as whole seconds, it would
    // come back as 1700000000000 and differ.
    wa.alertedAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
    wa.lines.push_back(NotificationLine{QStringLiteral("@b:s"), QStringLiteral("B"),
                                        NotificationAvatar{false, QStringLiteral("@b:s"), QStringLiteral("B"),
                                                           QStringLiteral("mxc://s/p"), ChatNetwork::whatsapp},
                                        QStringLiteral("hi"), QDateTime::fromMSecsSinceEpoch(1700000000000)});
    wa.ids = {QStringLiteral("$1")};
    // "!z" stands before "!a" on purpose, so sorting the keys on the way out or in would break the
    // final comparison.
    s.piles = {{QStringLiteral("!z"), tg}, {QStringLiteral("!a"), wa}};
    s.handled = {QStringLiteral("$1")};
    const auto tgJson = tg.toJson();
    // Telegram is expressed by the boolean alone with no "network" key, while WhatsApp has the
    // boolean false and names its network.
    EXPECT_TRUE(tgJson["telegram"].get<bool>());
    EXPECT_FALSE(tgJson.contains("network"));
    // The double braces build an object with one key, so a saved avatar must write no id, name or
    // other field.
    EXPECT_EQ(tgJson["avatar"], (nlohmann::ordered_json{{"saved", true}}));
    const auto waJson = wa.toJson();
    EXPECT_FALSE(waJson["telegram"].get<bool>());
    EXPECT_EQ(waJson["network"], "whatsapp");
    EXPECT_EQ(FileNotificationMemory::decode(FileNotificationMemory::encode(s)), s) << "order and fields survive";
}

TEST(NotificationMemoryTest, SavesLandInOrderWithoutAPartFileLeftAndPrivate) {
    QTemporaryDir dir;
    // The "support" directory doesn't exist yet, so saving has to create it.
    const QString path = dir.path() + QStringLiteral("/support/notifications.json");
    NotificationSnapshot first;
    first.handled = {QStringLiteral("$1")};
    NotificationSnapshot second;
    second.handled = {QStringLiteral("$1"), QStringLiteral("$2")};
    {
        FileNotificationMemory memory(path);
        EXPECT_EQ(*test::run(memory.load()), NotificationSnapshot{}) << "no file: the empty snapshot";
        // Both saves are requested before either is waited for; the later request must win,
        // leaving two handled ids rather than one.
        auto a = memory.save(first);
        auto b = memory.save(second);
        test::run(std::move(a));
        test::run(std::move(b));
        EXPECT_EQ(*test::run(memory.load()), second);
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    // The mask keeps only the read bits of group and others, so mode 0600 gives 0 and 0644
    // doesn't.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(NotifyRulesOrderTest, TheAlwaysListKeepsTheOrderOfAdding) {
    NotifyRules rules;
    // withAlways returns the changed rules, so the result has to be assigned. The ids are added
    // unsorted to tell insertion order from alphabetical order.
    rules = rules.withAlways(QStringLiteral("!c"), true).withAlways(QStringLiteral("!a"), true).withAlways(
        QStringLiteral("!b"), true);
    EXPECT_EQ(rules.always.list(), (std::vector<QString>{QStringLiteral("!c"), QStringLiteral("!a"), QStringLiteral("!b")}));
    EXPECT_EQ(rules.toJson()["always"], (nlohmann::ordered_json{"!c", "!a", "!b"}));
    // Removal closes the gap without reordering, and rules itself keeps all three ids for the
    // checks that follow.
    EXPECT_EQ(rules.withAlways(QStringLiteral("!a"), false).always.list(),
              (std::vector<QString>{QStringLiteral("!c"), QStringLiteral("!b")}));
    EXPECT_EQ(rules.withAlways(QStringLiteral("!c"), true).always.list(), rules.always.list()) << "already there";
    NotifyRules other = NotifyRules{}.withAlways(QStringLiteral("!b"), true).withAlways(QStringLiteral("!a"), true)
                            .withAlways(QStringLiteral("!c"), true);
    // Order matters to list() and to the JSON, but not to equality: c, a, b equals b, a, c.
    EXPECT_EQ(rules, other) << "equal as sets";
    const auto read = NotifyRules::fromJson(nlohmann::json::parse(R"({"always":["!z","!y"]})"));
    EXPECT_EQ(read.always.list(), (std::vector<QString>{QStringLiteral("!z"), QStringLiteral("!y")}));
}

} // namespace
} // namespace tolm

namespace tolm {
namespace {

TEST(NotifyRulesOrderTest, ExceptionRowsOfOneTypeLeaveOutSavedMessages) {
    auto chat = [](const char* id, bool direct, bool muted, bool saved = false) {
        auto s = std::make_shared<ChatSummary>();
        s->id = QString::fromLatin1(id);
        s->isDirect = direct;
        s->isMuted = muted;
        s->isSaved = saved;
        // Filled while mutable, then handed out as a pointer to const, the element type
        // notifyExceptions is given.
        return std::shared_ptr<const ChatSummary>(s);
    };
    // Of the four direct chats, "!muted" and "!always" deviate and get a row, "!plain" has nothing
    // to list, and "!saved" is left out although it is muted.
    const std::vector<std::shared_ptr<const ChatSummary>> chats{chat("!muted", true, true), chat("!saved", true, true, true),
                                                                chat("!always", true, false), chat("!plain", true, false),
                                                                chat("!group", false, true)};
    const NotifyRules rules = NotifyRules{}.withAlways(QStringLiteral("!always"), true);
    const auto rows = notifyExceptions(NotifyType::private_, chats, rules);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].chat->id, QStringLiteral("!muted"));
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[1].chat->id, QStringLiteral("!always"));
    EXPECT_TRUE(rows[1].enabled);
    // Only the muted group counts here; "!always" is a direct chat, so its rule adds no row to the
    // groups.
    EXPECT_EQ(notifyExceptions(NotifyType::groups, chats, rules).size(), 1u);
}

} // namespace
} // namespace tolm
