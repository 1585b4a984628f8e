// The chat service's translation and transcription groups: both answer
// through the clients the core owns, on the chat host; a message's voice is
// transcribed by its mxc address, and an encrypted attachment or one without
// an address fails before any request.

#include "service_fixture.h"

#include "support/failure_of.h"

namespace tolm::test {
namespace speech_cases {

using nlohmann::json;

const QString kSpeechRoom = QStringLiteral("!speech:hs.test");

// Sender and timestamp are the same for all events built here, so they differ only in id and
// content; the tests pick one by its id.
json speechEvent(const char* id, json content) {
    return {{"type", "m.room.message"}, {"event_id", id}, {"sender", "@ann:hs.test"},
            {"origin_server_ts", 1000}, {"content", std::move(content)}};
}

class SpeechTest : public ServiceFixture {
protected:
    // Sets the chat host ahead of start(), then loads one room with three audio messages that
    // differ only in where their media address lies.
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        const json voice = {{"msgtype", "m.audio"}, {"body", "voice.ogg"}, {"url", "mxc://hs.test/voice1"},
                            {"org.matrix.msc3245.voice", json::object()}};
        // Has no "url" of its own: the address sits inside "file", the form Matrix uses for
        // encrypted attachments. That it is an mxc address does not help.
        const json sealed = {{"msgtype", "m.audio"}, {"body", "voice.ogg"},
                             {"file", {{"url", "mxc://hs.test/sealed"}, {"v", "v2"}}}};
        // Has a "url", but not an mxc one, so a check for mere presence would let it through.
        const json bare = {{"msgtype", "m.audio"}, {"body", "voice.ogg"}, {"url", "https://elsewhere.test/a.ogg"}};
        applyRooms(rooms({joinedRoom(kSpeechRoom, json::array({memberEvent(kMe)}),
                                     json::array({speechEvent("$voice", voice), speechEvent("$sealed", sealed),
                                                  speechEvent("$bare", bare)}))}));
    }
};

TEST_F(SpeechTest, AVoiceMessageIsTranscribedByItsAddressOnTheChatHost) {
    ASSERT_TRUE(service->offers(ChatGroup::transcription));
    // The two answers are used up in order, one for each transcribe call. Status 202 with "Hel"
    // gives {"Hel", false}, an unfinished text; 200 with "Hello" gives {"Hello", true}.
    http->onceJson("POST", QStringLiteral("/api/v1/transcribe"), {{"text", "Hel"}}, 202);
    http->onceJson("POST", QStringLiteral("/api/v1/transcribe"), {{"text", "Hello"}}, 200);
    EXPECT_EQ(run(service->transcription().transcribe(kSpeechRoom, QStringLiteral("$voice"))),
              (Transcription{QStringLiteral("Hel"), false}));
    EXPECT_EQ(run(service->transcription().transcribe(kSpeechRoom, QStringLiteral("$voice"))),
              (Transcription{QStringLiteral("Hello"), true}));
    // Two calls make exactly two requests: an unfinished answer is neither polled for within the
    // call nor kept as the result for the next one.
    const auto asked = http->requestsTo("POST", QStringLiteral("/api/v1/transcribe"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].url.host(), QStringLiteral("chat.test"));
    // Compares the whole body, so a room or event id sent along with the address would fail here.
    EXPECT_EQ(json::parse(asked[0].body.toStdString()), (json{{"media", "mxc://hs.test/voice1"}}));
    EXPECT_TRUE(asked[0].header("Authorization").startsWith("Bearer "));
}

TEST_F(SpeechTest, WhatTheServiceCannotReadFailsBeforeAnyRequest) {
    struct Case {
        const char* name;
        // A function instead of a ready task, so that each request begins only when the loop
        // reaches its case.
        std::function<QCoro::Task<Transcription>()> ask;
    };
    const std::vector<Case> cases = {
        {"encrypted", [&] { return service->transcription().transcribe(kSpeechRoom, QStringLiteral("$sealed")); }},
        {"no mxc address", [&] { return service->transcription().transcribe(kSpeechRoom, QStringLiteral("$bare")); }},
        {"media not mxc", [&] { return service->transcription().transcribeMedia(QStringLiteral("https://x.test/a")); }},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.ask()).error(), ChatError::transcriptionFailed) << c.name;
    // One check after the loop covers all three cases, since any of them reaching the route would
    // leave a request behind.
    EXPECT_TRUE(http->requestsTo("POST", QStringLiteral("/api/v1/transcribe")).empty());
}

TEST_F(SpeechTest, TranslationsGoToTheChatHostsRoute) {
    ASSERT_TRUE(service->offers(ChatGroup::translation));
    // The answer names only the source language; the "de" in the result is the language that was
    // asked for.
    http->onceJson("POST", QStringLiteral("/api/v1/translate"), {{"text", "Hallo"}, {"from", "en"}});
    EXPECT_EQ(run(service->translation().translate(QStringLiteral("Hello"), QStringLiteral("de"))),
              (Translation{QStringLiteral("Hallo"), QStringLiteral("de"), QStringLiteral("en")}));
    // Uses another text than above, so the outcome does not depend on whether the answer for
    // "Hello" is remembered.
    http->onceJson("POST", QStringLiteral("/api/v1/translate"), {{"error", "no"}}, 403);
    EXPECT_EQ(failureOf(service->translation().translate(QStringLiteral("Bye"), QStringLiteral("de"))).error(),
              ChatError::notAllowed);
}

} // namespace speech_cases
} // namespace tolm::test
