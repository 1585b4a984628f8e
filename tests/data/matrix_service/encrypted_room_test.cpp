// A room with m.room.encryption state against a scripted server: every write
// the user makes there is refused before anything leaves (the app cannot
// encrypt), the chat's row says it is encrypted, taking a reaction back
// still works, and a room that turns encrypted later refuses from then on.

#include "service_fixture.h"

#include "content/stickers.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/scheduled_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/ops/timeline_ops.h"
#include "matrix_client/timeline.h"

#include <QFile>

namespace tolm::test::encrypted_room_cases {
namespace {

using nlohmann::json;

const QString kSecret = QStringLiteral("!secret:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");
const QString kAnn = QStringLiteral("@ann:hs.test");
// The star stands for the event type and the transaction id, so a message, a reaction or a sticker
// sent to the room would all be counted under one pattern.
const QString kSecretSends = QStringLiteral("/_matrix/client/v3/rooms/%21secret%3Ahs.test/send/*");
const QString kPlainSends = QStringLiteral("/_matrix/client/v3/rooms/%21plain%3Ahs.test/send/*");
const QString kSecretRedactions = QStringLiteral("/_matrix/client/v3/rooms/%21secret%3Ahs.test/redact/*");
const QString kUploads = QStringLiteral("/_matrix/media/v3/upload*");

json encryption() {
    return stateEvent(QStringLiteral("m.room.encryption"), {}, {{"algorithm", "m.megolm.v1.aes-sha2"}});
}

// The sender is the user, so the reaction counts as the user's own. The relation ties it to the
// target message and the key, and toggling the same key on that message takes it back.
json reaction(const QString& id, const QString& target, const QString& key) {
    return {{"type", "m.reaction"},
            {"event_id", id.toStdString()},
            {"sender", kMe.toStdString()},
            {"origin_server_ts", 1500},
            {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target.toStdString()}, {"key", key.toStdString()}}}}}};
}

// Two rooms with the same members, one with encryption state and one without, let a test set a
// refusal against the same write going through.
class EncryptedRoomTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // Each message has a use: $mine is the user's own and can be edited, $theirs is replied to
        // and reacted to, and $p1 is the source of the forwards.
        applyRooms(rooms({joinedRoom(kSecret, json::array({memberEvent(kMe), memberEvent(kAnn), encryption()}),
                                     json::array({message(QStringLiteral("$mine"), kMe, "earlier", 1000),
                                                  message(QStringLiteral("$theirs"), kAnn, "hi", 1100)})),
                          joinedRoom(kPlain, json::array({memberEvent(kMe), memberEvent(kAnn)}),
                                     json::array({message(QStringLiteral("$p1"), kAnn, "open words", 1000)}))}));
        ASSERT_TRUE(room(kSecret) && room(kPlain));
        // Sends and uploads into the encrypted room would succeed if they were made. A write that
        // isn't refused thus shows up as a missing failure and a recorded request, not as some
        // network error that could pass for a refusal.
        http->onJson("PUT", kSecretSends, {{"event_id", "$leaked"}});
        http->onJson("PUT", kPlainSends, {{"event_id", "$sent"}});
        http->onJson("PUT", kSecretRedactions, {{"event_id", "$redaction"}});
        http->onJson("POST", kUploads, {{"content_uri", "mxc://hs.test/leaked"}});
        http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 50000000}});
        // The server announces support for delayed events, so the refusal of a scheduled text or
        // file can't be put down to a server that lacks them.
        http->onJson("GET", QStringLiteral("/_matrix/client/versions"),
                     {{"versions", {"v1.11"}}, {"unstable_features", {{"org.matrix.msc4140", true}}}});
    }

    // The failure kind of a write, none when it went through.
    std::optional<ChatError> failureOf(QCoro::Task<void> task) {
        // The task is moved into wait(), which runs it to its end. A ChatException gives its kind;
        // any other exception passes through and fails the test.
        try {
            wait(std::move(task));
        } catch (const ChatException& e) {
            return e.error();
        }
        return std::nullopt;
    }

    QString fileOnDisk() {
        // The file really exists and has content, so the media writes can't fail for want of a
        // readable file before encryption is considered.
        const QString path = dir.file(QStringLiteral("note.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret words");
        return path;
    }

    std::optional<bool> encryptedRow(const QString& id) {
        // A room without a row gives nullopt, which differs from false, so a check for "not
        // encrypted" also proves that the row is there.
        for (const auto& row : *parts().chatList.chats())
            if (row->id == id) return row->isEncrypted;
        return std::nullopt;
    }
};

TEST_F(EncryptedRoomTest, EveryWriteIntoTheRoomIsRefusedAndNothingLeaves) {
    const QString path = fileOnDisk();
    OutgoingFile file;
    file.path = path;
    file.name = QStringLiteral("note.txt");
    Sticker sticker;
    sticker.id = QStringLiteral("s1");
    sticker.mxc = QStringLiteral("mxc://hs.test/sticker");
    sticker.emoji = QStringLiteral("🙂");
    // The write is kept as a callable, so its task is created when its turn comes in the loop. The
    // lambdas hold `file` and `sticker` by reference, and both outlive the loop.
    struct Case {
        const char* what;
        std::function<QCoro::Task<void>()> write;
    };
    // The forward starts in the plain room, so it is the target that decides. The reply and the
    // edit name messages that exist, which rules out a missing message as the reason. Both
    // scheduled writes are an hour ahead of the test clock.
    const std::vector<Case> cases = {
        {"a text", [&] { return service->timeline().sendText(kSecret, QStringLiteral("hello")); }},
        {"a reply", [&] {
             SendTextOptions options;
             options.replyToId = QStringLiteral("$theirs");
             return service->timeline().sendText(kSecret, QStringLiteral("**bold** reply"), options);
         }},
        {"an edit", [&] { return service->timeline().editText(kSecret, QStringLiteral("$mine"), QStringLiteral("fixed"), {}); }},
        {"a forward into it", [&] { return service->timeline().forwardMessage(kPlain, QStringLiteral("$p1"), kSecret); }},
        {"an agent command", [&] { return service->timeline().sendAgentCommand(kSecret, AgentCommand{QStringLiteral("/go"), "go"}); }},
        {"a reaction", [&] { return service->timeline().toggleReaction(kSecret, QStringLiteral("$theirs"), QStringLiteral("👍")); }},
        {"a file", [&] { return service->media().sendFile(kSecret, file, std::nullopt); }},
        {"a photo", [&] { return service->media().sendImage(kSecret, file, std::nullopt); }},
        {"a voice note", [&] { return service->media().sendVoice(kSecret, file, std::chrono::seconds(2), std::nullopt, {}); }},
        {"a sticker", [&] { return service->stickers().sendSticker(kSecret, sticker, std::nullopt); }},
        {"a location", [&] { return service->scheduled().sendLocation(kSecret, GeoPoint{55.75, 37.61}, std::nullopt); }},
        {"a scheduled text", [&] {
             return service->scheduled().scheduleText(kSecret, QStringLiteral("later"),
                                                      ScheduleAt{false, clock->now().addSecs(3600)}, {}, {}, std::nullopt, {});
         }},
        {"a scheduled file", [&] {
             return service->scheduled().scheduleFile(kSecret, file, ScheduleAt{false, clock->now().addSecs(3600)}, std::nullopt);
         }},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.write()), ChatError::encryptedChat) << c.what;
    // Work still queued after the refusals gets to run before the request lists are read; a send
    // or an upload started in the background would be seen.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(http->requestsTo("PUT", kSecretSends).empty()) << "nothing was put into the room";
    // The refusal has to come before the upload: a file that was uploaded first and refused
    // afterwards would already have left the device.
    EXPECT_TRUE(http->requestsTo("POST", kUploads).empty()) << "no file left for it";

    // The same through the plain room goes.
    EXPECT_EQ(failureOf(service->timeline().forwardMessage(kPlain, QStringLiteral("$p1"), kPlain)), std::nullopt);
    EXPECT_EQ(failureOf(service->timeline().sendText(kPlain, QStringLiteral("hello"))), std::nullopt);
    // One for the forward and one for the text. This also shows that the pattern matches real
    // sends, so the empty list for the encrypted room carries weight.
    EXPECT_EQ(http->requestsTo("PUT", kPlainSends).size(), 2u);
}

TEST_F(EncryptedRoomTest, TheRowSaysSoAndTakingAReactionBackStillWorks) {
    // The feed is kept in a variable so that the list stays watched until the test ends.
    const auto feed = parts().chatList.watchChats();
    chatsAreKnown();
    ASSERT_TRUE(settle());
    EXPECT_EQ(encryptedRow(kSecret), std::optional<bool>(true));
    EXPECT_EQ(encryptedRow(kPlain), std::optional<bool>(false));

    // A redaction carries nothing of the user's: the own reaction goes.
    applyRooms(rooms({joinedRoom(kSecret, json::array(), json::array({reaction(QStringLiteral("$r1"), QStringLiteral("$theirs"), QStringLiteral("👍"))}))}));
    // The timeline is fetched after the reaction was applied and then opened in the core, so that
    // toggling can find $r1 as the user's own and redact it instead of sending a second reaction.
    auto timeline = wait(room(kSecret)->getTimeline());
    core().openTimeline(kSecret, timeline);
    EXPECT_EQ(failureOf(service->timeline().toggleReaction(kSecret, QStringLiteral("$theirs"), QStringLiteral("👍"))),
              std::nullopt);
    ASSERT_EQ(http->requestsTo("PUT", kSecretRedactions).size(), 1u);
    // The redaction has to name the reaction $r1 and not the message $theirs that it hangs on.
    EXPECT_TRUE(http->requestsTo("PUT", kSecretRedactions)[0].url.path().contains(QStringLiteral("/redact/$r1/")));
    EXPECT_TRUE(http->requestsTo("PUT", kSecretSends).empty());
}

TEST_F(EncryptedRoomTest, ARoomThatTurnsEncryptedRefusesFromThen) {
    // The list is watched from before the change, so the row checked below has to follow it while
    // it is live.
    const auto feed = parts().chatList.watchChats();
    chatsAreKnown();
    EXPECT_EQ(failureOf(service->timeline().sendText(kPlain, QStringLiteral("before"))), std::nullopt);
    // The event comes from the other member and goes into the timeline part of the sync, with the
    // state part left empty. It therefore gets an event id and a time of its own, later than the
    // room's first message.
    json turned = stateEvent(QStringLiteral("m.room.encryption"), {}, {{"algorithm", "m.megolm.v1.aes-sha2"}}, kAnn);
    turned["event_id"] = "$enc";
    turned["origin_server_ts"] = 2000;
    applyRooms(rooms({joinedRoom(kPlain, json::array(), json::array({turned}))}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(encryptedRow(kPlain), std::optional<bool>(true));
    // Nothing was reopened or reloaded since the first send, so the check must look at the room's
    // present state for every write and can't rely on an earlier result.
    EXPECT_EQ(failureOf(service->timeline().sendText(kPlain, QStringLiteral("after"))), ChatError::encryptedChat);
    const auto sent = http->requestsTo("PUT", kPlainSends);
    ASSERT_EQ(sent.size(), 1u);
    // One send in total, with the body "before", shows that the second text was stopped ahead of
    // the request and not merely reported as failed.
    EXPECT_EQ(json::parse(sent[0].body.toStdString())["body"], "before");
}

} // namespace
} // namespace tolm::test::encrypted_room_cases
