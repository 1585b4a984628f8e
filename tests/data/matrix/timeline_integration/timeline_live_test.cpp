// Two users' message lists on a real home server, each user a whole chat
// service: what one sends, replies, edits, forwards, reacts, deletes, hides
// or reads shows in the other's list with the right kind, text and status.
#include "support/service_rig.h"

#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/matrix/send_queue.h"
#include "matrix_client/room.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// One user's watch of one chat: the last list the feed gave.
struct Watch {
    FeedPtr<MessageList> feed;
    Subscription sub;
    MessageList latest;

    template <class Pred>
    ChatMessagePtr find(Pred pred) const {
        for (const auto& m : latest)
            if (m && pred(*m)) return m;
        return nullptr;
    }
    ChatMessagePtr withText(const QString& text) const {
        return find([&](const ChatMessage& m) { return m.text == text; });
    }
    ChatMessagePtr withId(const QString& id) const {
        return find([&](const ChatMessage& m) { return m.id == id; });
    }
};

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) co_await std::move(task);
        else out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

class TimelineLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ann = start(QStringLiteral("ann"));
        bob = start(QStringLiteral("bob"));
    }
    void TearDown() override {
        watches.clear();
        ann.reset();
        bob.reset();
    }

    std::unique_ptr<ServiceRig> start(const QString& prefix) {
        auto rig = std::make_unique<ServiceRig>(hs());
        auto& service = rig->make();
        run(service.session().init());
        rig->signIn(Homeserver::uniqueLocalpart(prefix));
        rig->client().setSyncSpacing(100ms);
        return rig;
    }

    static HomeserverLogin login(const ServiceRig& rig) {
        return HomeserverLogin{rig.client().userId(), rig.accessToken(), {}};
    }

    // Lets the event loop run until pred holds. Fake time moves with real
    // time (four times as fast), so timers of the services fire while the
    // server answers, however slowly a loaded machine lets it.
    template <class Pred>
    bool until(Pred pred, int limitMs = 60000) {
        return untilAlongside(pred, {ann.get(), bob.get()}, limitMs);
    }

    // Runs a task to its end while time passes; its failure is rethrown.
    template <class T>
    T finish(QCoro::Task<T> task) {
        auto out = std::make_shared<Outcome<T>>();
        settle(std::move(task), out);
        if (!until([&] { return out->done; })) throw std::runtime_error("the task never ended");
        if (out->error) std::rethrow_exception(out->error);
        if constexpr (!std::is_void_v<T>) return std::move(*out->value);
    }

    Watch& watch(ServiceRig& rig, const QString& chatId) {
        auto w = std::make_unique<Watch>();
        w->feed = rig.service->timeline().watchMessages(chatId);
        Watch* raw = w.get();
        w->sub = w->feed->listen([raw](const MessageList& list) { raw->latest = list; });
        watches.push_back(std::move(w));
        EXPECT_TRUE(until([&] { return rig.core().timelines().isOpen(chatId); })) << "the chat never opened";
        return *raw;
    }

    // A chat of Bob's that Ann joined; both clients know it as joined.
    QString chatOfBoth(const json& extra = json::object()) {
        json body = {{"invite", {ann->client().userId().toStdString()}}, {"name", "Talk"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
        const QString chat = hs().createRoom(login(*bob), body);
        hs().join(login(*ann), chat);
        const auto joined = [&](ServiceRig& rig) {
            auto room = rig.client().room(chat);
            return room && room->membership() == mx::Membership::join
                   && room->member(ann->client().userId())
                   && room->member(ann->client().userId())->membership == mx::Membership::join;
        };
        EXPECT_TRUE(until([&] { return joined(*ann) && joined(*bob); })) << "the chat never reached both";
        return chat;
    }

    void setEventsLevel(const QString& chat, int level) {
        const QString path = "/_matrix/client/v3/rooms/" + Homeserver::segment(chat) + "/state/m.room.power_levels/";
        json levels = hs().call("GET", path, std::nullopt, bob->accessToken());
        levels["events_default"] = level;
        hs().call("PUT", path, levels, bob->accessToken());
        ASSERT_TRUE(until([&] {
            auto room = ann->client().room(chat);
            return room && room->canSendEvent(QStringLiteral("m.room.message")) == (level <= 0);
        })) << "Ann's client never saw the new power levels";
    }

    std::unique_ptr<ServiceRig> ann;
    std::unique_ptr<ServiceRig> bob;
    std::vector<std::unique_ptr<Watch>> watches;
};

TEST_F(TimelineLive, TextsRepliesEditsForwardsAndReactionsReachTheOtherSide) {
    const QString chat = chatOfBoth();
    Watch& annSees = watch(*ann, chat);
    Watch& bobSees = watch(*bob, chat);
    const QString annId = ann->client().userId();
    const QString bobId = bob->client().userId();

    // A text shows in the sender's list before the server has answered.
    auto sending = ann->service->timeline().sendText(chat, QStringLiteral("hello"));
    ASSERT_FALSE(annSees.latest.empty());
    EXPECT_EQ(annSees.latest.front()->text, QStringLiteral("hello"));
    EXPECT_EQ(annSees.latest.front()->status, MessageStatus::sending);
    EXPECT_TRUE(annSees.latest.front()->isMine);
    finish(std::move(sending));
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("hello")) != nullptr; }));
    const auto hello = bobSees.withText(QStringLiteral("hello"));
    EXPECT_TRUE(hello->id.startsWith(QLatin1Char('$')));
    EXPECT_EQ(hello->senderId, annId);
    EXPECT_FALSE(hello->isMine);
    EXPECT_EQ(hello->kind, MessageKind::text);
    ASSERT_TRUE(until([&] {
        auto mine = annSees.withId(hello->id);
        return mine && mine->status == MessageStatus::sent;
    })) << "the sender's own copy ends as sent";
    EXPECT_EQ(std::count_if(annSees.latest.begin(), annSees.latest.end(),
                            [](const ChatMessagePtr& m) { return m->text == QStringLiteral("hello"); }),
              1)
        << "the local echo never doubles the server's event";

    // A reply carries a preview of what it answers.
    SendTextOptions reply;
    reply.replyToId = hello->id;
    finish(bob->service->timeline().sendText(chat, QStringLiteral("hi Ann"), reply));
    ASSERT_TRUE(until([&] { return annSees.withText(QStringLiteral("hi Ann")) != nullptr; }));
    const auto answer = annSees.withText(QStringLiteral("hi Ann"));
    ASSERT_TRUE(answer->replyTo);
    EXPECT_EQ(answer->replyTo->eventId, hello->id);
    EXPECT_EQ(answer->replyTo->senderId, annId);
    EXPECT_EQ(answer->replyTo->text, QStringLiteral("hello"));
    EXPECT_EQ(answer->senderId, bobId);

    // An edit changes the message in place, and the preview of the reply.
    finish(ann->service->timeline().editText(chat, hello->id, QStringLiteral("hello there"), {}));
    ASSERT_TRUE(until([&] {
        auto m = bobSees.withId(hello->id);
        return m && m->text == QStringLiteral("hello there");
    }));
    EXPECT_TRUE(bobSees.withId(hello->id)->isEdited);
    EXPECT_EQ(bobSees.latest.front()->id, answer->id) << "an edit adds no message of its own";
    ASSERT_TRUE(until([&] {
        auto m = annSees.withId(answer->id);
        return m && m->replyTo && m->replyTo->text == QStringLiteral("hello there");
    })) << "the reply preview follows the edit";

    // A forwarded reply arrives as a plain copy that names its author.
    finish(ann->service->timeline().forwardMessage(chat, answer->id, chat));
    ASSERT_TRUE(until([&] {
        auto m = bobSees.latest.empty() ? nullptr : bobSees.latest.front();
        return m && m->id != answer->id && m->text == QStringLiteral("hi Ann") && m->senderId == annId;
    }));
    const auto copy = bobSees.latest.front();
    ASSERT_TRUE(copy->forwardedFrom);
    EXPECT_FALSE(copy->replyTo) << "a forwarded reply keeps no reply relation";
    EXPECT_EQ(copy->forwardedFrom->userId, bobId);

    // Reactions: both react with the same key, then take it back one by one.
    const QString thumbs = QStringLiteral("👍");
    const auto reactionsOn = [&](const Watch& w) {
        auto m = w.withId(hello->id);
        return m ? m->reactions : std::vector<Reaction>{};
    };
    finish(bob->service->timeline().toggleReaction(chat, hello->id, thumbs));
    ASSERT_TRUE(until([&] { return reactionsOn(annSees).size() == 1; }));
    EXPECT_EQ(reactionsOn(annSees)[0].key, thumbs);
    EXPECT_EQ(reactionsOn(annSees)[0].count, 1);
    EXPECT_FALSE(reactionsOn(annSees)[0].mine);
    ASSERT_EQ(reactionsOn(annSees)[0].people.size(), 1u);
    EXPECT_EQ(reactionsOn(annSees)[0].people[0].mxid, bobId);
    ASSERT_TRUE(until([&] { return reactionsOn(bobSees).size() == 1 && reactionsOn(bobSees)[0].mine; }));

    finish(ann->service->timeline().toggleReaction(chat, hello->id, thumbs));
    ASSERT_TRUE(until([&] { return reactionsOn(bobSees).size() == 1 && reactionsOn(bobSees)[0].count == 2; }));

    // Bob takes his back at once, while his own copy may still be the echo.
    finish(bob->service->timeline().toggleReaction(chat, hello->id, thumbs));
    ASSERT_TRUE(until([&] {
        auto r = reactionsOn(annSees);
        return r.size() == 1 && r[0].count == 1 && r[0].mine;
    })) << "Ann never saw Bob take his reaction back";
    ASSERT_TRUE(until([&] {
        auto r = reactionsOn(bobSees);
        return r.size() == 1 && r[0].count == 1 && !r[0].mine;
    }));

    finish(ann->service->timeline().toggleReaction(chat, hello->id, thumbs));
    ASSERT_TRUE(until([&] { return reactionsOn(bobSees).empty(); })) << "Bob never saw Ann take hers back";
    ASSERT_TRUE(until([&] { return reactionsOn(annSees).empty(); }));

    // Taken back right after the send, before the server's copy came back.
    const QString heart = QStringLiteral("❤");
    finish(ann->service->timeline().toggleReaction(chat, hello->id, heart));
    finish(ann->service->timeline().toggleReaction(chat, hello->id, heart));
    finish(ann->service->timeline().sendText(chat, QStringLiteral("marker")));
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("marker")) && reactionsOn(bobSees).empty(); }))
        << "Bob still sees the heart Ann took back";
    ASSERT_TRUE(until([&] { return annSees.withText(QStringLiteral("marker")) && reactionsOn(annSees).empty(); }));

    // A tap while the send is still on the wire leaves the reaction; the
    // next one, once it is sent, takes it back.
    const QString party = QStringLiteral("🎉");
    auto adding = bob->service->timeline().toggleReaction(chat, hello->id, party);
    auto tapping = bob->service->timeline().toggleReaction(chat, hello->id, party);
    finish(std::move(tapping));
    finish(std::move(adding));
    ASSERT_TRUE(until([&] {
        auto r = reactionsOn(annSees);
        return r.size() == 1 && r[0].key == party;
    })) << "the reaction still being sent was not left in place";
    finish(bob->service->timeline().toggleReaction(chat, hello->id, party));
    finish(bob->service->timeline().sendText(chat, QStringLiteral("second marker")));
    ASSERT_TRUE(until([&] { return annSees.withText(QStringLiteral("second marker")) && reactionsOn(annSees).empty(); }))
        << "Ann still sees the reaction Bob took back";
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("second marker")) && reactionsOn(bobSees).empty(); }));
}

TEST_F(TimelineLive, ReadMarksDeletionAndHidingReachTheRightSide) {
    const QString chat = chatOfBoth();
    Watch& annSees = watch(*ann, chat);
    Watch& bobSees = watch(*bob, chat);

    for (const char* text : {"one", "two", "three"}) finish(ann->service->timeline().sendText(chat, QString::fromUtf8(text)));
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("three")) != nullptr; }));
    const QString one = bobSees.withText(QStringLiteral("one"))->id;
    const QString two = bobSees.withText(QStringLiteral("two"))->id;
    ASSERT_TRUE(until([&] {
        auto m = annSees.withId(bobSees.withText(QStringLiteral("three"))->id);
        return m && m->status == MessageStatus::sent;
    }));
    for (const auto& m : annSees.latest)
        EXPECT_TRUE(!m->isMine || m->status == MessageStatus::sent) << m->text.toStdString() << " is read too early";

    // Bob reads the chat: Ann's messages turn read.
    finish(bob->service->timeline().markRead(chat));
    ASSERT_TRUE(until([&] {
        return std::all_of(annSees.latest.begin(), annSees.latest.end(), [](const ChatMessagePtr& m) {
            return !m->isMine || m->status == MessageStatus::read;
        });
    })) << "Bob's read mark never reached Ann";

    // Deleting for everyone takes the message out of both lists.
    finish(ann->service->timeline().deleteMessage(chat, two));
    ASSERT_TRUE(until([&] { return !bobSees.withId(two) && !annSees.withId(two); }));
    EXPECT_TRUE(bobSees.withId(one));

    // Hiding is Bob's own: his list loses the message, Ann's keeps it.
    finish(bob->service->timeline().hideMessage(chat, one));
    ASSERT_TRUE(until([&] { return !bobSees.withId(one); }));
    const json hidden = hs().call("GET",
                                  "/_matrix/client/v3/user/" + Homeserver::segment(bob->client().userId()) + "/rooms/" + Homeserver::segment(chat)
                                      + "/account_data/com.vantor.hidden_messages",
                                  std::nullopt, bob->accessToken());
    EXPECT_EQ(hidden["ids"], json::array({one.toStdString()}));
    finish(ann->service->timeline().sendText(chat, QStringLiteral("four")));
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("four")) != nullptr; }));
    EXPECT_TRUE(annSees.withId(one)) << "hiding leaves the other side alone";
    EXPECT_FALSE(bobSees.withId(one));
}

TEST_F(TimelineLive, AFailedSendShowsAsAnErrorAndARetrySendsIt) {
    const QString chat = chatOfBoth();
    Watch& annSees = watch(*ann, chat);
    Watch& bobSees = watch(*bob, chat);

    // Bob lets only moderators speak: Ann's send is refused.
    setEventsLevel(chat, 50);
    try {
        finish(ann->service->timeline().sendText(chat, QStringLiteral("let me in")));
        ADD_FAILURE() << "the refused send reported success";
    } catch (const ChatException&) {
    }
    ASSERT_TRUE(until([&] {
        auto m = annSees.withText(QStringLiteral("let me in"));
        return m && m->status == MessageStatus::error;
    }));
    const auto failed = annSees.withText(QStringLiteral("let me in"));
    EXPECT_EQ(std::count_if(annSees.latest.begin(), annSees.latest.end(),
                            [](const ChatMessagePtr& m) { return m->text == QStringLiteral("let me in"); }),
              1);

    // A retry while still refused fails again and keeps the message.
    try {
        finish(ann->service->timeline().retrySend(chat, failed->id));
        ADD_FAILURE() << "the refused retry reported success";
    } catch (const ChatException&) {
    }
    ASSERT_TRUE(until([&] {
        auto m = annSees.withText(QStringLiteral("let me in"));
        return m && m->status == MessageStatus::error;
    }));

    // Allowed again, the retry sends the very message.
    setEventsLevel(chat, 0);
    finish(ann->service->timeline().retrySend(chat, annSees.withText(QStringLiteral("let me in"))->id));
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("let me in")) != nullptr; }));
    ASSERT_TRUE(until([&] {
        auto m = annSees.withText(QStringLiteral("let me in"));
        return m && m->status == MessageStatus::sent && m->id.startsWith(QLatin1Char('$'));
    }));
    EXPECT_EQ(std::count_if(annSees.latest.begin(), annSees.latest.end(),
                            [](const ChatMessagePtr& m) { return m->text == QStringLiteral("let me in"); }),
              1);
}

TEST_F(TimelineLive, AMessageDeletedWhileSendingNeverReachesTheOtherSide) {
    const QString chat = chatOfBoth();
    Watch& annSees = watch(*ann, chat);
    Watch& bobSees = watch(*bob, chat);

    // The send has started, but no answer can have arrived: the loop has not run.
    auto sending = ann->service->timeline().sendText(chat, QStringLiteral("oops"));
    ASSERT_FALSE(annSees.latest.empty());
    const QString txid = annSees.latest.front()->id;
    auto deleting = ann->service->timeline().deleteMessage(chat, txid);
    finish(std::move(deleting));
    finish(std::move(sending));
    finish(ann->service->timeline().sendText(chat, QStringLiteral("after")));
    ASSERT_TRUE(until([&] { return bobSees.withText(QStringLiteral("after")) != nullptr; }));
    // The server's copy, if it got one, is redacted: it leaves both lists.
    ASSERT_TRUE(until([&] { return !bobSees.withText(QStringLiteral("oops")); }));
    ASSERT_TRUE(until([&] { return !annSees.withText(QStringLiteral("oops")); }));
    EXPECT_FALSE(ann->core().sendQueue().hasLocalEchoes());
}

TEST_F(TimelineLive, OlderHistoryPagesIntoTheList) {
    const QString chat = chatOfBoth();
    constexpr int kCount = 75;
    for (int i = 0; i < kCount; ++i) hs().sendText(login(*bob), chat, QStringLiteral("m%1").arg(i));
    Watch& annSees = watch(*ann, chat);
    ASSERT_TRUE(until([&] { return annSees.withText(QStringLiteral("m%1").arg(kCount - 1)) != nullptr; }));
    const auto countShown = [&] {
        return std::count_if(annSees.latest.begin(), annSees.latest.end(),
                             [](const ChatMessagePtr& m) { return m->text.startsWith(QLatin1Char('m')); });
    };
    EXPECT_LT(countShown(), kCount) << "the first list holds only the newest page";

    OlderMessages older = OlderMessages::more;
    for (int pages = 0; older == OlderMessages::more && pages < 20; ++pages)
        older = finish(ann->service->timeline().loadOlder(chat));
    EXPECT_EQ(older, OlderMessages::end);
    ASSERT_TRUE(until([&] { return countShown() == kCount; })) << countShown() << " of " << kCount;
    int expected = kCount - 1;
    for (const auto& m : annSees.latest) {
        if (!m->text.startsWith(QLatin1Char('m'))) continue;
        EXPECT_EQ(m->text, QStringLiteral("m%1").arg(expected)) << "newest first, none twice";
        --expected;
    }
}

} // namespace
