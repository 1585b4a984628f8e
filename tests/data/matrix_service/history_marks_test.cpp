// History marks against a scripted server: the cleared-history time, the
// marked-unread flag and its clearing on read, link previews with their
// cache and the server that has none, and the sponsored seen report.

#include "service_fixture.h"
#include "support/told.h"

#include "data/matrix/history_marks.h"
#include "data/matrix/names.h"

namespace tolm::test::history_marks_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!h:hs.test");
const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
// Prefix of the account data paths of the user's rooms, already percent-encoded. What is appended
// has to be encoded as well: "!h:hs.test" becomes %21h%3Ahs.test.
const QString kUserRooms = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/rooms/");
const QString kCleared = kUserRooms + QStringLiteral("%21h%3Ahs.test/account_data/com.vantor.cleared");
const QString kUnread = kUserRooms + QStringLiteral("%21h%3Ahs.test/account_data/m.marked_unread");
const QString kPreview = QStringLiteral("/_matrix/client/v1/media/preview_url");

// State of a bridged chat. The m.bridge event with the protocol id "telegram" marks it as one, and
// the bot is the sender of both the creation and the bridge event.
json portalState() {
    return json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot),
                        stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                   {{"protocol", {{"id", "telegram"}}},
                                    {"channel", {{"id", "chat:7"}, {"fi.mau.receiver", "42"}}}},
                                   kBot),
                        memberEvent(kMe)});
}

class HistoryMarksTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // Account data writes in any room succeed by default. A one-time answer queued later is
        // used before this one, which is how a test makes a single write fail.
        http->onJson("PUT", kUserRooms + QStringLiteral("*"), json::object());
    }
    void join(const QString& id, json state, json timeline = json::array()) {
        applyRooms(rooms({joinedRoom(id, std::move(state), std::move(timeline))}));
    }
    // The bodies come in the order they were sent, so back() is the latest write and the size
    // shows whether a call wrote at all.
    std::vector<json> written(const QString& path) {
        std::vector<json> out;
        for (const auto& r : http->requestsTo("PUT", path)) out.push_back(json::parse(r.body.toStdString()));
        return out;
    }
    // Reads the clear time from the room's local account data, not from what was sent; 0 means
    // never cleared. The room must already be joined, as the pointer is used unchecked.
    qint64 clearedOf(const QString& id) {
        auto data = room(id)->accountData(QString::fromLatin1(kClearedType));
        return data ? clearedTsOf(data->content()) : 0;
    }
    HistoryMarkOps& marks() { return service->historyMarks(); }
    // Reaches the cache counters, which are read through the concrete class. The cast is to a
    // reference, so another implementation would throw std::bad_cast instead of giving null.
    matrix_service::HistoryMarks& part() { return dynamic_cast<matrix_service::HistoryMarks&>(marks()); }
};

TEST_F(HistoryMarksTest, ClearingStampsTheNewestTimeAndNeverMovesBack) {
    // The empty chat case compares with this time exactly, so the fixture's clock must not move
    // before that case has run.
    const qint64 now = clock->now().toMSecsSinceEpoch();
    struct Case {
        const char* name;
        json timeline;
        std::optional<qint64> clearedBefore;
        qint64 written;  // the "ts" sent to the server
        qint64 shown;    // the local clear time afterwards
    };
    // The time written is the later of the newest message and the earlier clear: 4000 and 5000
    // give 5000, while a message at 5000 with a clear at 9000 stays at 9000. A chat without
    // messages takes the current time.
    const std::vector<Case> cases = {
        {"empty chat: now", json::array(), std::nullopt, now, now},
        {"newest message", json::array({message(QStringLiteral("$a"), kMe, QStringLiteral("a"), 4000),
                                        message(QStringLiteral("$b"), kMe, QStringLiteral("b"), 5000)}),
         std::nullopt, 5000, 5000},
        {"cleared later already", json::array({message(QStringLiteral("$a"), kMe, QStringLiteral("a"), 5000)}),
         9000, 9000, 9000},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has a room of its own, so neither clear times nor writes carry over.
        const QString id = QStringLiteral("!c%1:hs.test").arg(++n);
        // arg() replaces the lowest-numbered marker only, here %1. The encoded %21 and %3A also
        // look like markers but stay, giving %21c1%3Ahs.test for the first case. A second arg()
        // call would damage the %3A.
        const QString path = kUserRooms + QStringLiteral("%21c%1%3Ahs.test/account_data/com.vantor.cleared").arg(n);
        join(id, json::array({memberEvent(kMe)}), c.timeline);
        // Set locally and not through the service, so it adds no request to the one counted below.
        if (c.clearedBefore) room(id)->setAccountDataLocally(QString::fromLatin1(kClearedType), {{"ts", *c.clearedBefore}});
        EXPECT_TRUE(wait(marks().clearHistory(id, false))) << c.name;
        const auto sent = written(path);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent.back(), json({{"ts", c.written}})) << c.name;
        EXPECT_EQ(clearedOf(id), c.shown) << c.name;
    }
}

TEST_F(HistoryMarksTest, ClearingTwiceKeepsTheLaterTime) {
    join(kRoom, json::array({memberEvent(kMe)}), json::array({message(QStringLiteral("$a"), kMe, QStringLiteral("a"), 5000)}));
    ASSERT_TRUE(wait(marks().clearHistory(kRoom, false)));
    // Stands for a later clear that arrived from elsewhere. The newest message is still at 5000,
    // so the second call must write 8000 again and not go back.
    room(kRoom)->setAccountDataLocally(QString::fromLatin1(kClearedType), {{"ts", 8000}});
    ASSERT_TRUE(wait(marks().clearHistory(kRoom, true)));
    EXPECT_EQ(written(kCleared).back(), json({{"ts", 8000}}));
    EXPECT_EQ(clearedOf(kRoom), 8000);
}

TEST_F(HistoryMarksTest, ATelegramChatWithoutTheClearRouteIsNotCleared) {
    // Nothing here sets up a clear route for Telegram. The call then returns false and must leave
    // no mark, neither sent nor local, or the history would be hidden here while it still exists
    // in Telegram.
    join(kPortal, portalState(), json::array({message(QStringLiteral("$a"), kBot, QStringLiteral("a"), 5000)}));
    EXPECT_FALSE(wait(marks().clearHistory(kPortal, true)));
    EXPECT_TRUE(http->requestsTo("PUT", kUserRooms + QStringLiteral("*")).empty());
    EXPECT_EQ(clearedOf(kPortal), 0);
}

TEST_F(HistoryMarksTest, ClearingAnUnknownChatFails) {
    try {
        // An unknown chat throws, whereas a chat that cannot be cleared returns false.
        wait(marks().clearHistory(QStringLiteral("!gone:hs.test"), false));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
}

TEST_F(HistoryMarksTest, AChatMarkedUnreadIsUnmarkedOnceByReading) {
    join(kRoom, json::array({memberEvent(kMe)}));
    // The first call sets the local flag at once, and the second compares with it and writes
    // nothing. No sync is applied in between.
    wait(marks().markUnread(kRoom, true));
    wait(marks().markUnread(kRoom, true));
    ASSERT_EQ(written(kUnread).size(), 1u) << "the same mark is not written again";
    EXPECT_EQ(written(kUnread).back(), json({{"unread", true}}));
    EXPECT_TRUE(room(kRoom)->markedUnread()) << "the chat list sees it at once";

    // The first read writes "unread" false and the second finds no mark, so two writes are the
    // total for the whole test.
    wait(service->timeline().markRead(kRoom));
    wait(service->timeline().markRead(kRoom));
    ASSERT_EQ(written(kUnread).size(), 2u);
    EXPECT_EQ(written(kUnread).back(), json({{"unread", false}}));
    EXPECT_FALSE(room(kRoom)->markedUnread());
}

TEST_F(HistoryMarksTest, AFailedUnmarkKeepsTheMarkForTheNextRead) {
    join(kRoom, json::array({memberEvent(kMe)}));
    wait(marks().markUnread(kRoom, true));
    // Only the next write fails; after it the answer from SetUp applies again. markRead() must not
    // throw for this, and the local mark has to stay, because it is what makes the next read try
    // again.
    http->onceJson("PUT", kUnread, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    wait(service->timeline().markRead(kRoom));
    EXPECT_TRUE(room(kRoom)->markedUnread());
    wait(service->timeline().markRead(kRoom));
    EXPECT_FALSE(room(kRoom)->markedUnread());
}

TEST_F(HistoryMarksTest, OnlyWebAddressesWithAHostAreAskedFor) {
    http->onJson("GET", kPreview, {{"og:title", "Title"}});
    struct Case {
        QString url;
        bool asked;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("ftp://example.org/file"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("mailto:ann@example.org"), false},
        {QStringLiteral("just words"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https://example.org/a"), true},
        {QStringLiteral("HTTP://example.org/b"), true},
    };
    for (const auto& c : cases) {
        const auto before = http->requestsTo("GET", kPreview).size();
        const auto preview = wait(marks().linkPreview(c.url));
        EXPECT_EQ(http->requestsTo("GET", kPreview).size(), before + (c.asked ? 1 : 0)) << c.url.toStdString();
        EXPECT_EQ(preview.has_value(), c.asked) << c.url.toStdString();
    }
}

TEST_F(HistoryMarksTest, PreviewsAndMissesAreCachedButFailuresWithoutAnAnswerAreNot) {
    const QString good = QStringLiteral("https://example.org/good");
    const QString refused = QStringLiteral("https://example.org/refused");
    const QString cut = QStringLiteral("https://example.org/cut");
    // Answers one request only, so the second ask for the same address has to come from the cache.
    http->onceJson("GET", kPreview, {{"og:title", "Good"}, {"og:description", "Text"}});
    auto first = wait(marks().linkPreview(good));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->title, std::optional<QString>(QStringLiteral("Good")));
    EXPECT_EQ(wait(marks().linkPreview(good)), first);

    // A 502 with an error body is still an answer from the server, so the miss is remembered and
    // the second ask sends nothing.
    http->onceJson("GET", kPreview, {{"errcode", "M_UNKNOWN"}, {"error", "cannot fetch"}}, 502);
    EXPECT_FALSE(wait(marks().linkPreview(refused)).has_value());
    EXPECT_FALSE(wait(marks().linkPreview(refused)).has_value());

    // Here no answer came at all. Remembering this as a miss would hide the preview after the
    // connection is back.
    http->onceError("GET", kPreview, mx::MatrixException::network(QStringLiteral("cut")));
    EXPECT_FALSE(wait(marks().linkPreview(cut)).has_value());
    http->onceJson("GET", kPreview, {{"og:title", "Back"}});
    EXPECT_TRUE(wait(marks().linkPreview(cut)).has_value()) << "a network failure is asked again";

    // One request for the good address, one for the refused one and two for the cut one.
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), 4u);
}

TEST_F(HistoryMarksTest, AServerWithoutPreviewsIsAskedOncePerRun) {
    // A 404 with M_UNRECOGNIZED means the server does not know the route, which holds for each
    // address. Previews are switched off as a whole, so the second address is not asked for either
    // and no miss is put in the cache.
    http->onJson("GET", kPreview, {{"errcode", "M_UNRECOGNIZED"}, {"error", "Unrecognized request"}}, 404);
    EXPECT_FALSE(wait(marks().linkPreview(QStringLiteral("https://example.org/1"))).has_value());
    EXPECT_FALSE(wait(marks().linkPreview(QStringLiteral("https://example.org/1"))).has_value());
    EXPECT_FALSE(wait(marks().linkPreview(QStringLiteral("https://example.org/2"))).has_value());
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), 1u);
    EXPECT_TRUE(part().previewsOff());
    EXPECT_EQ(part().previewsCached(), 0u);
}

TEST_F(HistoryMarksTest, AskersOfOneAddressShareOneRequest) {
    // Held requests stay unanswered until release(), which keeps the first one open while the
    // second asker arrives.
    http->hold("GET", kPreview);
    http->onJson("GET", kPreview, {{"og:title", "Shared"}});
    const QString url = QStringLiteral("https://example.org/shared");
    Told<std::optional<LinkPreview>> got;
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine. It has
    // to be a named local that outlasts both tasks, or they would resume with dangling references.
    auto ask = [&]() -> QCoro::Task<void> {
        auto preview = co_await marks().linkPreview(url);
        got.tell(preview);
    };
    auto one = ask();
    auto two = ask();
    // Both askers are started before the wait below. The held count is one because the second
    // joins the open request instead of sending its own.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", kPreview) == 1; }));
    http->release();
    ASSERT_TRUE(got.waitFor(2));
    EXPECT_TRUE(got[0].has_value());
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), 1u);
}

TEST_F(HistoryMarksTest, TheCacheDropsItsOldestEntryWhenFull) {
    http->onJson("GET", kPreview, {{"og:title", "T"}});
    const auto url = [](int i) { return QStringLiteral("https://example.org/%1").arg(i); };
    // The loop includes the limit itself, so it asks for one address more than fits, and url(0)
    // has to go.
    for (int i = 0; i <= static_cast<int>(matrix_service::HistoryMarks::previewCacheLimit); ++i) wait(marks().linkPreview(url(i)));
    EXPECT_EQ(part().previewsCached(), matrix_service::HistoryMarks::previewCacheLimit);
    const auto asked = http->requestsTo("GET", kPreview).size();
    // The number follows from previewCacheLimit: with a limit of 500 the last address asked for is
    // url(500). It is checked before url(0), whose new request stores an entry again.
    wait(marks().linkPreview(url(500)));
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), asked) << "the newest is kept";
    wait(marks().linkPreview(url(0)));
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), asked + 1) << "the oldest went";
}

TEST_F(HistoryMarksTest, ThePreviewCacheKeepsWithinItsBytesAndCutsLongTexts) {
    // A page with a description of megabytes, at addresses of tens of kilobytes.
    const std::string longText(4 << 20, 'd');
    http->onJson("GET", kPreview, {{"og:title", "T"}, {"og:description", longText}});
    const QString tail(60000, QLatin1Char('a'));
    // The number comes before the long tail, so the addresses differ. They count as well as the
    // texts: 24 addresses of over 60,000 characters make more than 1.4 million characters.
    const auto url = [&](int i) { return QStringLiteral("https://example.org/%1/").arg(i) + tail; };
    const int asked = 24;
    for (int i = 0; i < asked; ++i) {
        const auto preview = wait(marks().linkPreview(url(i)));
        // The loop has to stop here when the description is missing, as the next line reads
        // through both optionals.
        ASSERT_TRUE(preview && preview->description);
        EXPECT_EQ(preview->description->size(), kMaxPreviewText);
    }
    EXPECT_LE(part().previewBytesCached(), matrix_service::HistoryMarks::previewCacheBytes);
    // So few entries do not reach the limit on their number, so the byte limit must have dropped
    // some. At least one has to remain, as emptying the cache would also satisfy the byte limit.
    EXPECT_LT(part().previewsCached(), std::size_t(asked)) << "the oldest went for the bytes";
    EXPECT_GT(part().previewsCached(), 0u);
    const auto before = http->requestsTo("GET", kPreview).size();
    wait(marks().linkPreview(url(asked - 1)));
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), before) << "the newest is kept";
    wait(marks().linkPreview(url(0)));
    EXPECT_EQ(http->requestsTo("GET", kPreview).size(), before + 1) << "the oldest went";
}

TEST_F(HistoryMarksTest, ASponsoredMessageIsReportedSeenOnceUnlessTheReportFailed) {
    join(kPortal, portalState());
    const QString receipts = QStringLiteral("/_matrix/client/v3/rooms/%21tg%3Ahs.test/receipt/m.read/*");
    // The failing answer is used once, then the next line's applies. The first report fails
    // without throwing and is not remembered, the second succeeds, and the third sends nothing,
    // which makes two requests.
    http->onceJson("POST", receipts, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    http->onJson("POST", receipts, json::object());
    wait(marks().telegramSponsoredSeen(kPortal, QStringLiteral("$ad")));
    wait(marks().telegramSponsoredSeen(kPortal, QStringLiteral("$ad")));
    wait(marks().telegramSponsoredSeen(kPortal, QStringLiteral("$ad")));
    EXPECT_EQ(http->requestsTo("POST", receipts).size(), 2u);
}

TEST_F(HistoryMarksTest, TheSponsoredFeedFollowsItsChatOnly) {
    std::vector<std::optional<TelegramSponsored>> seen;
    // The room is not joined here: the feed depends on the chat id alone and starts with an empty
    // value.
    auto feed = marks().watchSponsored(kPortal);
    auto sub = feed->listen([&](const std::optional<TelegramSponsored>& s) { seen.push_back(s); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has_value());
    TelegramSponsored ad;
    ad.eventId = QStringLiteral("$ad");
    // Sponsored messages are handed straight to the timeline part, without a sync. The one for
    // another chat must not reach this feed, and the one for its own chat arrives before the call
    // returns.
    parts().timeline.keepSponsored(QStringLiteral("!other:hs.test"), ad);
    EXPECT_EQ(seen.size(), 1u);
    parts().timeline.keepSponsored(kPortal, ad);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::optional<TelegramSponsored>(ad));
}

} // namespace
} // namespace tolm::test::history_marks_cases
