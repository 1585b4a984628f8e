// The account's drafts: held while typing and released on leaving, the
// stored document, the send pass that mirrors released drafts to the server,
// and the rule that picks between a local and an arriving server draft.

#include "data/drafts_controller.h"

#include "base/async_errors.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/draft_codec.h"
#include "data/ops/draft_ops.h"
#include "data/preference_stores.h"
#include "support/gate.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <deque>

namespace tolm::test {
namespace {

using Json = nlohmann::json;

const QString kMe = QStringLiteral("@me:hs.test");
const QString kA = QStringLiteral("!a:hs.test");
const QString kB = QStringLiteral("!b:hs.test");

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// Keeps each written document in memory. initial() goes on returning the text given at
// construction, even after saves, so a restart is played by building a second store from the last
// saved document.
class FakeDraftStore final : public DraftStore {
public:
    explicit FakeDraftStore(std::optional<QString> text = std::nullopt) : text_(std::move(text)) {}
    const std::optional<QString>& initial() const override { return text_; }
    QCoro::Task<void> save(QString document) override {
        // Recorded before the failure below, so saved lists attempted writes, including those that
        // throw.
        saved.push_back(document);
        if (failWrites) throw std::runtime_error("disk full");
        co_return;
    }
    std::vector<QString> saved;
    bool failWrites = false;

private:
    std::optional<QString> text_;
};

// Stands in for the server. A send is logged first, then waits at a gate if hold is set, and fails
// last, so a test can look at a send that is still under way.
class FakeDrafts final : public DraftOps {
public:
    FeedPtr<std::map<QString, ChatDraft>> watchDrafts() override { return feed; }
    QCoro::Task<void> setDraft(QString chatId, ChatDraft draft) override {
        sent.emplace_back(chatId, draft);
        if (hold) {
            Gate gate;
            // The test opens this stored copy to resume the coroutine waiting below, so copies of
            // a gate have to share one state. Gates are not removed, so front() stays the first
            // send, and a deque keeps that element in place when opening it leads to another send.
            gates.push_back(gate);
            co_await gate;
        }
        if (fail) throw ChatException(ChatError::unknown, QStringLiteral("down"));
    }
    FeedPtr<std::map<QString, ChatDraft>> feed = std::make_shared<Feed<std::map<QString, ChatDraft>>>();
    std::vector<std::pair<QString, ChatDraft>> sent;
    std::deque<Gate> gates;
    bool hold = false;
    bool fail = false;
};

// The controller keeps working with the store, the operations and the connection, so it is
// declared last: members are destroyed in reverse order, and it goes before the things it uses.
struct Fixture {
    FakeDraftStore store;
    FakeDrafts ops;
    Feed<ConnectionStatus> connection;
    DraftsController controller{store};

    explicit Fixture(std::optional<QString> text = std::nullopt) : store(std::move(text)) {}
    void start() { controller.start(kMe, &ops, &connection); }
    // Needs at least one earlier save, because back() on an empty vector is undefined.
    Json lastDocument() const { return Json::parse(store.saved.back().toStdString()); }
    std::map<QString, ChatDraft> shown() { return controller.drafts().value().value_or(std::map<QString, ChatDraft>{}); }
};

TEST(ServerDraftWins, DecidesByTimeThenByTheUnsentFlag) {
    const ChatDraft local(QStringLiteral("mine"), std::nullopt, at(1000));
    struct Case {
        const char* name;
        std::optional<ChatDraft> local;
        ChatDraft server;
        bool unsent;
        bool wins;
    };
    // The newer time wins whatever the flag says, and on equal times an unsent local draft stays.
    // A clearing dated at the epoch has no usable time, so the flag alone decides there: it
    // replaces a sent draft but not an unsent one.
    const std::vector<Case> cases = {
        {"no local draft", std::nullopt, ChatDraft(QStringLiteral("x"), std::nullopt, at(1)), true, true},
        {"cleared at the epoch, local sent", local, ChatDraft(QString(), std::nullopt, at(0)), false, true},
        {"cleared at the epoch, local unsent", local, ChatDraft(QString(), std::nullopt, at(0)), true, false},
        {"server newer over unsent", local, ChatDraft(QStringLiteral("s"), std::nullopt, at(2000)), true, true},
        {"server older over sent", local, ChatDraft(QStringLiteral("s"), std::nullopt, at(500)), false, false},
        {"same time, local sent", local, ChatDraft(QStringLiteral("s"), std::nullopt, at(1000)), false, true},
        {"same time, local unsent", local, ChatDraft(QStringLiteral("s"), std::nullopt, at(1000)), true, false},
        {"empty but newer", local, ChatDraft(QString(), std::nullopt, at(3000)), true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(serverDraftWins(c.local, c.server, c.unsent), c.wins) << c.name;
}

TEST(DraftsController, AHeldDraftIsStoredButNeitherShownNorSentUntilReleased) {
    Fixture f;
    f.start();
    // An empty batch still counts as the server's answer, and sending starts only after one has
    // arrived.
    f.ops.feed->emit({});
    const ChatDraft typed(QStringLiteral("hello"), std::nullopt, at(1000));
    f.controller.save(kA, typed, false);
    EXPECT_TRUE(f.shown().empty());
    EXPECT_EQ(f.controller.of(kA), typed) << "held, yet the screen gets it back";
    EXPECT_TRUE(f.ops.sent.empty());
    ASSERT_FALSE(f.store.saved.empty());
    // The held draft is already written with the unsent mark, so a program that ends now finds it
    // again and knows that it still has to go out.
    EXPECT_EQ(f.lastDocument()[kMe.toStdString()][kA.toStdString()]["unsent"], true);

    // The content is the same as before, yet the release alone must publish and send it.
    f.controller.save(kA, typed, true);
    EXPECT_EQ(f.shown().at(kA), typed);
    ASSERT_EQ(f.ops.sent.size(), 1u);
    EXPECT_EQ(f.ops.sent[0].second, typed);
    EXPECT_FALSE(f.lastDocument()[kMe.toStdString()][kA.toStdString()].contains("unsent")) << "settled once sent";
}

TEST(DraftsController, SavingRulesAndTheDocument) {
    Fixture f;
    f.start();
    f.controller.save(kA, ChatDraft(QString(), std::nullopt, at(5)), true);
    EXPECT_TRUE(f.store.saved.empty()) << "an empty draft for a chat without one writes nothing";

    f.controller.save(kA, ChatDraft(QStringLiteral("a"), std::nullopt, at(10)), true);
    const auto writes = f.store.saved.size();
    // Equal content leaves the entry untouched, including its old time, so reopening a chat
    // without typing does not make its draft look newer than the server's.
    f.controller.save(kA, ChatDraft(QStringLiteral("a"), std::nullopt, at(99)), true);
    EXPECT_EQ(f.store.saved.size(), writes) << "the same content with a newer time is no change";
    EXPECT_EQ(f.controller.of(kA)->time, at(10));

    f.controller.save(kB, ChatDraft(QString(), QStringLiteral("$r"), at(11)), true);
    EXPECT_EQ(f.shown().count(kB), 1u) << "a reply target alone counts";

    EXPECT_TRUE(f.ops.sent.empty()) << "nothing is sent before the server's drafts arrived";
    // The first batch starts the pass, which sends both waiting drafts one after the other.
    f.ops.feed->emit({});
    ASSERT_EQ(f.ops.sent.size(), 2u);
    EXPECT_EQ(f.ops.sent[0].first, kA) << "one pass, in the order kept";
    EXPECT_EQ(f.ops.sent[1].first, kB);

    // Clearing: stored as unsent with only "ts", removed once the server took it.
    f.ops.hold = true;
    // The server already holds this draft, so clearing cannot simply delete the entry: it has to
    // stay until the empty draft is delivered. The closed gate keeps it in that state for the
    // checks.
    f.controller.save(kA, ChatDraft(QString(), std::nullopt, at(20)), true);
    EXPECT_EQ(f.lastDocument()[kMe.toStdString()][kA.toStdString()], Json::parse(R"({"draft":{"ts":20},"unsent":true})"));
    EXPECT_FALSE(f.shown().count(kA));
    ASSERT_EQ(f.ops.gates.size(), 1u);
    f.ops.gates.front().open();
    EXPECT_FALSE(f.lastDocument()[kMe.toStdString()].contains(kA.toStdString()));
}

TEST(DraftsController, ADraftEditedDuringItsSendStaysUnsentAndGoesNext) {
    Fixture f;
    f.start();
    f.ops.feed->emit({});
    f.ops.hold = true;
    f.controller.save(kA, ChatDraft(QStringLiteral("one"), std::nullopt, at(1)), true);
    ASSERT_EQ(f.ops.gates.size(), 1u);
    // The entry changes while its first version is still at the gate. It must not start a second
    // send now, and the finished first send must not mark the new text as sent.
    f.controller.save(kA, ChatDraft(QStringLiteral("one two"), std::nullopt, at(2)), true);
    EXPECT_EQ(f.ops.sent.size(), 1u) << "one pass at a time";
    // Switched off before the gate opens, because the next send runs as part of opening it and
    // would otherwise wait at a gate of its own.
    f.ops.hold = false;
    f.ops.gates.front().open();
    ASSERT_EQ(f.ops.sent.size(), 2u);
    EXPECT_EQ(f.ops.sent[1].second.text, QStringLiteral("one two"));
    EXPECT_FALSE(f.controller.kept()[0].second.unsent);
}

TEST(DraftsController, AFailedSendKeepsTheDraftUnsentForTheNextConnection) {
    Fixture f;
    int uncaught = 0;
    // The handler counts through a reference to a local variable, so the previous one has to be
    // put back before the test returns.
    auto previous = setUncaughtErrorHandler([&](std::exception_ptr, const QString&) { ++uncaught; return true; });
    f.start();
    f.connection.emit(ConnectionStatus::connected);
    f.ops.feed->emit({});
    f.ops.fail = true;
    // The send throws once: the error reaches the handler, the entry stays unsent, and the
    // controller does not retry by itself.
    f.controller.save(kA, ChatDraft(QStringLiteral("x"), std::nullopt, at(1)), true);
    EXPECT_EQ(uncaught, 1);
    EXPECT_TRUE(f.controller.kept()[0].second.unsent);
    f.ops.fail = false;
    // The status has to leave connected and come back, and that change starts the new pass.
    f.connection.emit(ConnectionStatus::connecting);
    f.connection.emit(ConnectionStatus::connected);
    // The fake logs before it throws, so the failed attempt is one of the two.
    EXPECT_EQ(f.ops.sent.size(), 2u);
    EXPECT_FALSE(f.controller.kept()[0].second.unsent);
    setUncaughtErrorHandler(previous);
}

TEST(DraftsController, ServerDraftsWinWhenNewerAndSettleTheSameDraft) {
    Fixture f;
    f.start();
    const ChatDraft mine(QStringLiteral("mine"), std::nullopt, at(100));
    f.controller.save(kA, mine, true);  // unsent: no server batch yet
    f.controller.save(kB, ChatDraft(QStringLiteral("held"), std::nullopt, at(100)), false);

    // Keeps the send of "mine" under way while the server batches below arrive.
    f.ops.hold = true;
    // Local drafts date from 100. For the first chat 50 is older and loses, for the second 200 is
    // newer and wins although the user still holds that draft. The third is empty and unknown
    // here, so it leaves no trace.
    f.ops.feed->emit({{kA, ChatDraft(QStringLiteral("older"), std::nullopt, at(50))},
                      {kB, ChatDraft(QStringLiteral("phone"), std::nullopt, at(200))},
                      {QStringLiteral("!c:hs.test"), ChatDraft(QString(), std::nullopt, at(0))}});
    EXPECT_EQ(f.controller.of(kA)->text, QStringLiteral("mine")) << "an older server draft loses";
    EXPECT_EQ(f.controller.of(kB)->text, QStringLiteral("phone")) << "a newer one wins and releases the chat";
    EXPECT_EQ(f.shown().count(kB), 1u);
    EXPECT_FALSE(f.controller.of(QStringLiteral("!c:hs.test")));
    EXPECT_EQ(f.controller.kept().size(), 2u) << "an empty server draft adds no entry";

    // The server echoes the sent draft: the entry settles.
    f.ops.feed->emit({{kA, mine}});
    EXPECT_FALSE(f.controller.kept()[0].second.unsent);

    // Another device cleared it later.
    f.ops.feed->emit({{kA, ChatDraft(QString(), std::nullopt, at(300))}});
    EXPECT_FALSE(f.controller.of(kA));
    EXPECT_FALSE(f.shown().count(kA));
    // The old send returns only now and must not bring back the entry that was removed in the
    // meantime.
    f.ops.gates.front().open();
    EXPECT_TRUE(f.controller.kept().size() == 1u && f.controller.kept()[0].first == kB);
}

TEST(DraftsController, TheDocumentSurvivesARestartAndKeepsOtherAccounts) {
    // Only the first chat of this account is kept. The others are no object, have no draft, or
    // have a draft without content. In the last one the mark is the number 1 and not true, so it
    // does not count as a clearing that still has to be sent.
    const Json stored = {
        {"@other:hs", {{"!x:hs", {{"draft", {{"text", "theirs"}, {"ts", 1}}}}}}},
        {kMe.toStdString(),
         {{kA.toStdString(), {{"draft", {{"text", "kept"}, {"ts", 5}}}, {"unsent", true}}},
          {"!bad:hs", "not an entry"},
          {"!nodraft:hs", {{"unsent", true}}},
          {"!empty:hs", {{"draft", {{"ts", 5}}}}},
          {"!cleared:hs", {{"draft", {{"ts", 6}}}, {"unsent", 1}}}}}};
    Fixture f(QString::fromStdString(stored.dump()));
    f.start();
    ASSERT_EQ(f.controller.kept().size(), 1u);
    EXPECT_EQ(f.controller.kept()[0].first, kA);
    EXPECT_TRUE(f.controller.kept()[0].second.unsent);
    EXPECT_EQ(f.shown().at(kA).text, QStringLiteral("kept"));

    f.controller.save(kB, ChatDraft(QStringLiteral("new"), std::nullopt, at(7)), true);
    // The whole document is rewritten on each save, so the part of an account that is not open has
    // to be carried along unchanged.
    EXPECT_EQ(f.lastDocument()["@other:hs"], stored["@other:hs"]);

    for (const char* bad : {"not json", "[1,2]", ""}) {
        Fixture g{QString::fromLatin1(bad)};
        g.start();
        EXPECT_TRUE(g.controller.kept().empty()) << bad;
    }
}

TEST(DraftsController, SignedOutOrRestartedChangesNothingOfTheOldAccount) {
    Fixture f;
    ASSERT_TRUE(f.controller.drafts().value()) << "before any start the feed says: no drafts";
    EXPECT_TRUE(f.controller.drafts().value()->empty());
    // Without an account there is no place to file a draft, so saving writes nothing and reading
    // finds nothing.
    f.controller.start(std::nullopt);
    f.controller.save(kA, ChatDraft(QStringLiteral("x"), std::nullopt, at(1)), true);
    EXPECT_TRUE(f.store.saved.empty());
    EXPECT_FALSE(f.controller.of(kA));

    f.start();
    f.ops.feed->emit({});
    f.ops.hold = true;
    f.controller.save(kA, ChatDraft(QStringLiteral("x"), std::nullopt, at(1)), true);
    ASSERT_EQ(f.ops.gates.size(), 1u);
    // The account changes while the first account's send is at its gate. When that send resumes it
    // must not touch the new account's entries.
    f.controller.start(QStringLiteral("@two:hs.test"), &f.ops, &f.connection);
    f.ops.gates.front().open();  // the old pass stops at its wait
    EXPECT_TRUE(f.controller.kept().empty());
    // The stopped pass did not settle the entry, so it stays marked and can go out when that
    // account is opened again.
    EXPECT_EQ(f.lastDocument()[kMe.toStdString()][kA.toStdString()]["unsent"], true);
}

TEST(DraftsController, SwitchingAccountsCarriesEachOnesLatestDrafts) {
    const std::string me = kMe.toStdString();
    const std::string two = "@two:hs.test";
    Fixture f(QString::fromStdString(Json{{"@old:hs", {{"!o:hs", {{"draft", {{"text", "old"}, {"ts", 1}}}}}}}}.dump()));
    f.start();
    f.controller.save(kA, ChatDraft(QStringLiteral("mine"), std::nullopt, at(1)), true);
    f.controller.start(QString::fromStdString(two));
    // The store's initial text predates the first account's draft. A document built from that text
    // would lose "mine", so the controller has to carry forward what it held before the switch.
    f.controller.save(kA, ChatDraft(QStringLiteral("theirs"), std::nullopt, at(2)), true);
    EXPECT_EQ(f.lastDocument()[me][kA.toStdString()]["draft"]["text"], "mine");
    EXPECT_EQ(f.lastDocument()[two][kA.toStdString()]["draft"]["text"], "theirs");

    // Going back must find the entries from this session and not those the store started with.
    f.start();
    EXPECT_EQ(f.controller.of(kA)->text, QStringLiteral("mine"));
    f.controller.save(kA, ChatDraft(QStringLiteral("mine again"), std::nullopt, at(3)), true);
    f.controller.save(kB, ChatDraft(QStringLiteral("b"), std::nullopt, at(4)), true);
    EXPECT_EQ(f.lastDocument()[two][kA.toStdString()]["draft"]["text"], "theirs");
    f.controller.start(QString::fromStdString(two));
    f.controller.save(kB, ChatDraft(QStringLiteral("theirs b"), std::nullopt, at(5)), true);
    const Json document = f.lastDocument();
    EXPECT_EQ(document[me][kA.toStdString()]["draft"]["text"], "mine again");
    EXPECT_EQ(document[me][kB.toStdString()]["draft"]["text"], "b");
    EXPECT_EQ(document["@old:hs"]["!o:hs"]["draft"]["text"], "old");
    // The two accounts used here and "@old:hs", which was not opened but is still carried along.
    EXPECT_EQ(document.size(), 3u);

    // An account left with no drafts leaves the document.
    FakeDraftStore second(f.store.saved.back());
    FakeDrafts ops;
    DraftsController again(second);
    again.start(QStringLiteral("@old:hs"), &ops);
    ASSERT_EQ(again.kept().size(), 1u);
    // The clearing waits as an unsent entry until the batch below lets it go out. The send ends at
    // once, and the account has no entries left.
    again.save(QStringLiteral("!o:hs"), ChatDraft(QString(), std::nullopt, at(6)), true);
    ops.feed->emit({});
    EXPECT_TRUE(again.kept().empty()) << "the server took the clearing";
    again.start(kMe);
    EXPECT_EQ(again.of(kB)->text, QStringLiteral("b"));
    // This save rewrites the document after the switch, which shows that the emptied account is
    // gone while the untouched one is still there.
    again.save(kA, ChatDraft(QStringLiteral("last"), std::nullopt, at(7)), true);
    const Json last = Json::parse(second.saved.back().toStdString());
    EXPECT_FALSE(last.contains("@old:hs"));
    EXPECT_EQ(last[two][kB.toStdString()]["draft"]["text"], "theirs b");
}

TEST(DraftsController, AFailedStoreWriteIsIgnored) {
    Fixture f;
    // The write throws inside the store's coroutine. The error must not reach the caller of save,
    // and the draft in memory stays usable for the rest of the session.
    f.store.failWrites = true;
    f.start();
    f.controller.save(kA, ChatDraft(QStringLiteral("x"), std::nullopt, at(1)), true);
    EXPECT_EQ(f.controller.of(kA)->text, QStringLiteral("x"));
}

// Runs against the real preference store in a temporary folder. Nothing here turns the event loop,
// so what was typed last has to reach the disk by the time the block ends.
TEST(DraftsController, DraftsTypedJustBeforeTheEndAreThereAfterARestart) {
    TempDir dir;
    const QString two = QStringLiteral("@two:hs.test");
    QString longText;
    while (longText.size() < 4000) longText += QStringLiteral("words and more words ");
    const ChatDraft last(longText, QStringLiteral("$r"), at(30), {{StyleKind::bold, 0, 5, std::nullopt}});
    {
        // The process keeps typing and ends without turning the event loop.
        auto store = SharedPrefsDraftStore::openNow(preferencesIn(dir.path()));
        DraftsController controller(*store);
        controller.start(two);
        // Saved under the other account first, so the later writes for the main account also have
        // to preserve it.
        controller.save(kB, ChatDraft(QStringLiteral("other account"), std::nullopt, at(5)), true);
        controller.start(kMe);
        // Twenty held saves come quickly one after the other, and a later state must not be
        // overwritten by an earlier one. The release in the second chat falls between them and the
        // final text.
        for (int i = 0; i < 20; ++i)
            controller.save(kA, ChatDraft(QStringLiteral("typing %1").arg(i), std::nullopt, at(10 + i)), false);
        controller.save(kB, ChatDraft(QStringLiteral("released"), std::nullopt, at(20)), true);
        controller.save(kA, last, false);
    }
    // Opened from the same folder with new objects, so the values below can only come from the
    // disk.
    auto store = SharedPrefsDraftStore::openNow(preferencesIn(dir.path()));
    DraftsController controller(*store);
    controller.start(kMe);
    // Full equality, so the time, the reply target and the bold range have to survive along with
    // the long text.
    EXPECT_EQ(controller.of(kA), last);
    EXPECT_EQ(controller.of(kB)->text, QStringLiteral("released"));
    controller.start(two);
    EXPECT_EQ(controller.of(kB)->text, QStringLiteral("other account"));
}

} // namespace
} // namespace tolm::test
