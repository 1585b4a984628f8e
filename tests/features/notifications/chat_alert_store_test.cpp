/*
 * Checks how per-chat sound and vibration choices are read from stored JSON, turned into a channel
 * id and kept over a restart. Decoding drops what it can't use and keeps no entry for a chat whose
 * alert comes out as standard, so the tests count entries. The controller changes its state and
 * saves through the store it was given; the test then lets pending work finish and flushes the
 * source before a second store is opened on it.
 */
#include "features/notifications/chat_alert_store.h"
#include "data/preferences.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm {
namespace {

TEST(ChatAlertStoreTest, StoredAlertsReadTolerantly) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::size_t entries;
    };
    const QString longUri = QStringLiteral("content://") + QString(503, QLatin1Char('x'));
    const std::vector<Case> cases{
        {"absent", std::nullopt, 0},
        {"not JSON", QStringLiteral("{"), 0},
        {"an array", QStringLiteral("[]"), 0},
        {"no sound, long vibration", QStringLiteral(R"({"!a":{"sound":"none","vibration":"long"}})"), 1},
        {"standard alert is not kept", QStringLiteral(R"({"!a":{"sound":null,"vibration":"standard"}})"), 0},
        {"names match exactly", QStringLiteral(R"({"!a":{"sound":null,"vibration":"SHORT"}})"), 0},
        {"a file address is the standard sound",
         QStringLiteral(R"({"!a":{"sound":{"uri":"file:///x","title":"t"},"vibration":"standard"}})"), 0},
        {"an address of 513 units is the standard sound",
         QStringLiteral(R"({"!a":{"sound":{"uri":"%1","title":"t"}}})").arg(longUri), 0},
        {"a value that is no object", QStringLiteral(R"({"!a":5})"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatAlerts::decode(c.text).entries().size(), c.entries) << c.name;

    const auto titled = ChatAlerts::decode(QStringLiteral(R"({"!a":{"sound":{"uri":"content://s/1","title":"%1"}}})")
                                               .arg(QString(100, QLatin1Char('t'))));
    ASSERT_EQ(titled.entries().size(), 1u);
    // The title came in with 100 characters and is cut to 80; the entry itself stays.
    EXPECT_EQ(titled.of(QStringLiteral("!a")).sound.title->size(), 80);
}

TEST(ChatAlertStoreTest, ChannelIdsHashTheSoundAndVibration) {
    // A standard alert needs no channel of its own.
    EXPECT_EQ(alertChannelId(ChatAlert{}), std::nullopt);
    const ChatAlert a{ChatSound::chosen(QStringLiteral("content://s/1"), QStringLiteral("One")), ChatVibration::standard};
    const ChatAlert b{ChatSound::chosen(QStringLiteral("content://s/1"), QStringLiteral("Other title")), ChatVibration::standard};
    EXPECT_EQ(alertChannelId(a), alertChannelId(b)) << "the title does not count";
    const auto none = alertChannelId(ChatAlert{ChatSound::none(), ChatVibration::longBuzz});
    ASSERT_TRUE(none);
    // FNV-1a of "none|long".
    quint32 h = 0x811C9DC5u;
    // The cast to unsigned char keeps a signed char from spreading its sign over the upper bits;
    // the product wraps at 32 bits, as FNV-1a expects.
    for (const char c : QByteArray("none|long")) {
        h ^= quint32(static_cast<unsigned char>(c));
        h *= 0x01000193u;
    }
    // The hash is written as eight hex digits with leading zeros, so 0xAB12 would give
    // messages_own_0000ab12.
    EXPECT_EQ(*none, QStringLiteral("messages_own_%1").arg(h, 8, 16, QLatin1Char('0')));
}

TEST(ChatAlertStoreTest, AChoiceSurvivesARestartOfTheStore) {
    QTemporaryDir dir;
    const PreferenceSource source = preferencesIn(dir.path());
    {
        auto store = test::run(SharedPrefsChatAlertStore::open(source));
        ChatAlertsController controller(store);
        controller.setSound(QStringLiteral("!a:s"), ChatSound::none());
        controller.setSound(QStringLiteral("!a:s"), ChatSound::none());
        EXPECT_EQ(controller.saves(), 1u) << "the same sound twice writes once";
        controller.setVibration(QStringLiteral("!b:s"), ChatVibration::longBuzz);
        // The writes have to be through before the flush, and the flush before the second store
        // reads.
        test::runUntilIdle();
        source()->flush();
    }
    auto reopened = test::run(SharedPrefsChatAlertStore::open(source));
    EXPECT_TRUE(reopened->initial().of(QStringLiteral("!a:s")).sound.silent);
    EXPECT_EQ(reopened->initial().of(QStringLiteral("!b:s")).vibration, ChatVibration::longBuzz);
    ChatAlertsController controller(reopened);
    controller.setSound(QStringLiteral("!a:s"), ChatSound::standard());
    // The entry of !a:s goes; the one of !b:s, read back from the source, is the one left.
    EXPECT_EQ(controller.state().entries().size(), 1u) << "back to standard removes the entry";
}

} // namespace
} // namespace tolm
