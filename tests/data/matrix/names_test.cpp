/*
 * Checks which messages a Veil hides and which name a NameBook gives for a user id. The Veil cases
 * fill its fields by hand or from account data JSON, then pass in events from one helper that
 * varies only what a case needs. The NameBook case records every look-up, so it tests the order of
 * the sources as well as the resulting name.
 */
#include "data/matrix/names.h"

#include "data/telegram/content_readers.h"
#include "matrix_client/event.h"

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// Defaults cover whatever a case leaves alone. Callers dereference the returned temporary inside
// the call to hides, where it lives until the full expression ends.
mx::EventPtr event(const char* id, qint64 ts, const char* sender = "@x:s", json content = json::object(),
                   json unsignedData = json::object(), const char* type = "m.room.message") {
    return mx::Event::fromJson(json{{"event_id", id},
                                    {"type", type},
                                    {"sender", sender},
                                    {"origin_server_ts", ts},
                                    {"content", std::move(content)},
                                    {"unsigned", std::move(unsignedData)}},
                               QStringLiteral("!r:s"));
}

} // namespace

TEST(VeilTest, HidesHiddenClearedAndSponsoredMessages) {
    Veil veil;
    // One set holds event ids and transaction ids alike. Most events below are dated 5000, past
    // the cleared time of 1000, so only the id or ad check can hide them.
    veil.hidden = {"$hidden", "txn-1"};
    veil.clearedTs = clearedTsOf(json{{"ts", 1000}});
    veil.adSender = QStringLiteral("@telegrambot:s");
    const json sponsored = {{"body", "ad"}, {"fi.mau.telegram.sponsored", json::object()}};

    EXPECT_TRUE(veil.hides(*event("$hidden", 5000)));
    EXPECT_TRUE(veil.hides(*event("$echo", 5000, "@x:s", json::object(), json{{"transaction_id", "txn-1"}})))
        << "a local echo is veiled by its transaction id";
    // The cleared time is inclusive: 1000 is hidden and 1001 is the first to show.
    EXPECT_TRUE(veil.hides(*event("$old", 1000)));
    EXPECT_FALSE(veil.hides(*event("$new", 1001)));
    EXPECT_TRUE(veil.hides(*event("$ad", 5000, "@telegrambot:s", sponsored)));
    EXPECT_FALSE(veil.hides(*event("$ad2", 5000, "@other:s", sponsored))) << "only the bridge bot sends ads";
    EXPECT_FALSE(veil.hides(*event("$ad3", 5000, "@telegrambot:s", sponsored, json::object(), "m.sticker")));

    Veil whatsapp;  // no ad sender outside Telegram rooms
    EXPECT_FALSE(whatsapp.hides(*event("$ad", 5000, "@telegrambot:s", sponsored)));
}

TEST(VeilTest, ReadsItsAccountDataTolerantly) {
    EXPECT_EQ(clearedTsOf(json{{"ts", "1000"}}), 0) << "a text clears nothing";
    EXPECT_EQ(clearedTsOf(json{{"ts", 0}}), 0);
    // Fractions are rounded, not cut off, which would give 999.
    EXPECT_EQ(clearedTsOf(json{{"ts", 999.6}}), 1000);
    EXPECT_EQ(clearedTsOf(json::array()), 0);
    // The number 5 is skipped without losing the ids on either side.
    EXPECT_EQ(hiddenIdsOf(json{{"ids", {"$a", 5, "$b"}}}), (std::set<QString>{"$a", "$b"}));
    EXPECT_TRUE(hiddenIdsOf(json{{"ids", "$a"}}).empty());
    // An empty object marks an ad in the test above, but a text under the same key does not.
    EXPECT_FALSE(isTelegramSponsored(json{{"fi.mau.telegram.sponsored", "yes"}}));
}

TEST(SavedNameTest, ContactNameWinsOverTelegramName) {
    std::map<QString, ContactName> contacts{{"@a:s", {"Ann", "Saved"}}};
    std::vector<std::optional<QString>> asked;
    NameBook book{&contacts, [&](const QString& userId, const std::optional<QString>& account)
                                 -> std::optional<ContactName> {
                      // Recorded before the id is compared, so a look-up that finds nothing leaves
                      // an entry too.
                      asked.push_back(account);
                      if (userId == QLatin1String("@telegram_1:s")) return ContactName{"Tg", "Name"};
                      return std::nullopt;
                  }};
    EXPECT_EQ(savedNameIn(book, "@a:s"), "Ann Saved");
    EXPECT_TRUE(asked.empty()) << "a saved name needs no Telegram look-up";
    EXPECT_EQ(savedNameIn(book, "@telegram_1:s", QStringLiteral("login-1")), "Tg Name");
    // Stops the test on a wrong size, since front() on an empty vector is undefined.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front(), QStringLiteral("login-1"));
    EXPECT_FALSE(savedNameIn(book, "@nobody:s"));
    EXPECT_FALSE(savedNameIn(NameBook{&contacts, {}}, "@telegram_1:s")) << "no Telegram book";
}
