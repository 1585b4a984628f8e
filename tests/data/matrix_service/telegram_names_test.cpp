// Telegram contact names in the chat service: saved names of Telegram
// ghosts, the book kept across a restart, and the push reader's names.json.

#include "service_fixture.h"

#include "data/matrix/names.h"
#include "data/telegram/telegram_contacts.h"
#include "platform/files.h"

#include <QFileInfo>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const QString kAnnGhost = QStringLiteral("@telegram=_501:hs.test");
const QString kBobGhost = QStringLiteral("@telegram=_502:hs.test");

// Two accounts know Bob by different names, Bob and Bobby, while Ann is known to account 11 alone.
// So Ann has one agreed name and Bob has none. The empty second part of a name adds nothing to it,
// not even a space.
TelegramContactBook book() {
    return TelegramContactBook({
        {QStringLiteral("11"), {{kAnnGhost, {QStringLiteral("Ann"), QStringLiteral("Lee")}},
                                {kBobGhost, {QStringLiteral("Bob"), {}}}}},
        {QStringLiteral("22"), {{kBobGhost, {QStringLiteral("Bobby"), {}}}}},
    });
}

class TelegramNamesTest : public ServiceFixture {
protected:
    void SetUp() override {
        // The push reader's names.json is written for a registered pusher.
        pushGateway = QUrl(QStringLiteral("https://push.hs.test/_matrix/push/v1/notify"));
        start();
        login();
    }
    // Fetched anew through core() on each use, so no reference has to be held across a restart.
    matrix_service::Names& names() { return core().names(); }
};

TEST_F(TelegramNamesTest, GhostsAreNamedFromTheBookWhereTheAccountsAgreeAndTheBookOutlivesARestart) {
    // Shows that the name found later comes from the book and was not there before.
    EXPECT_EQ(names().savedName(kAnnGhost), std::nullopt);
    wait(names().useTelegramBook(book()));
    EXPECT_EQ(names().savedName(kAnnGhost), std::optional<QString>(QStringLiteral("Ann Lee")));
    EXPECT_EQ(names().savedName(kBobGhost), std::nullopt) << "the two accounts disagree";

    restart();
    EXPECT_EQ(names().telegramBook(), book());
    EXPECT_EQ(names().savedName(kAnnGhost), std::optional<QString>(QStringLiteral("Ann Lee")));
}

TEST_F(TelegramNamesTest, NamesJsonCarriesTheTelegramContactNames) {
    // The answer has to be scripted before registerPusher() sends its request.
    http->onceJson("POST", QStringLiteral("/_matrix/client/v3/pushers/set"), json::object());
    wait(service->pushers().registerPusher(QStringLiteral("key-7"), false, QStringLiteral("en")));
    const QString file = dir.file(QStringLiteral("push/names.json"));

    wait(names().useTelegramBook(book()));
    json written;
    // A missing file, unfinished JSON or a file still without Ann all count as not yet. Parsing
    // with exceptions off yields a discarded value, for which contains() is false.
    const auto readWritten = [&] {
        const auto bytes = readWholeFile(file);
        if (!bytes) return false;
        written = json::parse(bytes->toStdString(), nullptr, false);
        return written.contains(" @telegram=_501:hs.test");
    };
    bool handed = false;
    // The clock is moved by hand, up to 100 steps of 100 ms or ten seconds in all, and the loop
    // stops at the first file that holds the name.
    for (int i = 0; i < 100 && !handed; ++i) {
        clock->advance(100ms);
        ASSERT_TRUE(settle());
        handed = readWritten();
    }
    ASSERT_TRUE(handed) << written.dump();
    // A key is the account, a space and the ghost. Agreed names have an empty account, hence the
    // leading space. Ann has such an entry and Bob has not, as his accounts disagree.
    EXPECT_EQ(written, (json{{" @telegram=_501:hs.test", "Ann Lee"},
                             {"11 @telegram=_501:hs.test", "Ann Lee"},
                             {"11 @telegram=_502:hs.test", "Bob"},
                             {"22 @telegram=_502:hs.test", "Bobby"}}));
    // Contact names are private, so neither the group nor others may read the file.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

} // namespace
} // namespace tolm::test
