#include "features/calls/call_entry.h"

#include "driven_calls.h"

#include <QCoroTask>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolm {
namespace {

const QString kServer = QStringLiteral("x");

// A direct chat that may be called as it stands, so each row of the table changes only what it is
// about. Its id is the chat that the calls of test::callIn run in, which the tests further down
// rely on.
ChatSummary directWith(const QString& partner, ChatNetwork network = ChatNetwork::vantor) {
    ChatSummary s;
    s.id = QStringLiteral("!dm:x");
    s.isDirect = true;
    s.partnerId = partner;
    s.network = network;
    return s;
}

struct CanCallCase {
    const char* name;
    ChatSummary summary;
    bool isBotChat;
    bool telegramCalls;
    bool expected;
};

// Takes the summary by value and hands back the changed copy, so a row can be written as one
// expression. The plain function pointer accepts only lambdas without captures.
ChatSummary changed(ChatSummary s, void (*change)(ChatSummary&)) {
    change(s);
    return s;
}

// The Telegram setting opens calls for ghosts on that network only: WhatsApp and Instagram stay
// off with it on. A ghost needs an id of digits and exactly this server, so "_12a" fails, and so
// does "x.evil" although it begins with "x". The service account has a numeric id and is still
// left out.
TEST(ChatCanCallTest, OnlyCallableDirectChatsOfferCalls) {
    const ServiceAccountIds ids = ServiceAccountIds::forDomain(kServer);
    const QString ghost = QStringLiteral("@telegram=_12345:x");
    const std::vector<CanCallCase> cases = {
        {"own direct chat", directWith(QStringLiteral("@anna:x")), false, false, true},
        {"group", changed(directWith(QStringLiteral("@anna:x")), [](ChatSummary& s) { s.isDirect = false; }), false,
         false, false},
        {"saved messages", changed(directWith(QStringLiteral("@anna:x")), [](ChatSummary& s) { s.isSaved = true; }),
         false, false, false},
        {"partner unknown", changed(directWith(QStringLiteral("@anna:x")), [](ChatSummary& s) { s.partnerId.reset(); }),
         false, false, false},
        {"official account", directWith(ids.officialBot), false, false, false},
        {"agent", directWith(ids.agent), false, false, false},
        {"rates bot", directWith(QStringLiteral("@vantor=rates:x")), false, false, false},
        {"telegram, calls off", directWith(ghost, ChatNetwork::telegram), false, false, false},
        {"telegram, calls on", directWith(ghost, ChatNetwork::telegram), false, true, true},
        {"telegram bot chat", directWith(ghost, ChatNetwork::telegram), true, true, false},
        {"telegram channel",
         changed(directWith(ghost, ChatNetwork::telegram), [](ChatSummary& s) { s.isBroadcast = true; }), false, true,
         false},
        {"telegram saved",
         changed(directWith(ghost, ChatNetwork::telegram), [](ChatSummary& s) { s.isTelegramSaved = true; }), false,
         true, false},
        {"telegram service account", directWith(QStringLiteral("@telegram=_777000:x"), ChatNetwork::telegram), false,
         true, false},
        {"telegram ghost of another server", directWith(QStringLiteral("@telegram=_12345:x.evil"), ChatNetwork::telegram),
         false, true, false},
        {"telegram id that is not a ghost", directWith(QStringLiteral("@telegram=_12a:x"), ChatNetwork::telegram), false,
         true, false},
        {"whatsapp", directWith(QStringLiteral("@whatsapp_1:x"), ChatNetwork::whatsapp), false, true, false},
        {"instagram", directWith(QStringLiteral("@instagram_1:x"), ChatNetwork::instagram), false, true, false},
    };
    // EXPECT lets the loop go on after a failed row, and the row's name tells which one it was.
    for (const CanCallCase& c : cases)
        EXPECT_EQ(chatCanCall(c.summary, c.isBotChat, c.telegramCalls, kServer, ids), c.expected) << c.name;
}

// An entry with no service bound and one holding a NoCallService both refuse a chat that could
// otherwise be called. The last check changes only the service, so the refusals came from there.
TEST(ChatCanCallTest, NoCallServiceOffersNoCalls) {
    CallEntry entry;
    entry.serverName = kServer;
    EXPECT_FALSE(entry.canCall(directWith(QStringLiteral("@anna:x")))) << "nothing bound";
    entry.calls = std::make_shared<NoCallService>();
    EXPECT_FALSE(entry.offered());
    EXPECT_FALSE(entry.canCall(directWith(QStringLiteral("@anna:x"))));
    entry.calls = std::make_shared<test::DrivenCallService>();
    EXPECT_TRUE(entry.canCall(directWith(QStringLiteral("@anna:x"))));
}

class CallEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<QWidget>();
        context->show();
        allow(CallPermission::granted);
        entry.calls = calls;
        entry.serverName = kServer;
        entry.ask = [this](QWidget* where, CallQuestion question) -> QCoro::Task<bool> {
            EXPECT_EQ(where, context.get());
            asked.push_back(question);
            // Questions go into the call service's own log, so their order relative to hangUp and
            // start can be compared.
            calls->log.push_back("asked " + question.yesKey.toStdString());
            co_return answer;
        };
    }
    // Puts a new object in place of the old one, so its list of requests and its count of opened
    // settings begin empty.
    void allow(CallPermission p) {
        permissions = std::make_shared<test::ToldPermissions>(p);
        entry.permissions = permissions;
    }
    // Blocks until the whole flow has ended, so the log is complete when this returns.
    void start(const QString& chatId, bool video) {
        QCoro::waitFor(startCall(context.get(), entry, chatId, QStringLiteral("Boris"), video));
    }

    std::unique_ptr<QWidget> context;
    std::shared_ptr<test::DrivenCallService> calls = std::make_shared<test::DrivenCallService>();
    std::shared_ptr<test::ToldPermissions> permissions;
    CallEntry entry;
    std::vector<CallQuestion> asked;
    // What the user picks in each dialog; false is the Cancel or "Not now" button.
    bool answer = false;
};

// The video flag has to reach both the permission request, where it adds the camera, and the start
// itself.
TEST_F(CallEntryTest, WithNoCallRunningTheCallStartsAfterThePermissionStep) {
    start(QStringLiteral("!b:x"), true);
    EXPECT_EQ(calls->log, (std::vector<std::string>{"start !b:x video"}));
    EXPECT_EQ(permissions->requests, (std::vector<bool>{true}));
    EXPECT_TRUE(asked.empty());
}

// The running call is in this very chat. No permission is asked for either, so the flow has to
// stop before that step.
TEST_F(CallEntryTest, TheChatWhoseCallRunsStartsNothingAndAsksNothing) {
    calls->current = test::callIn(CallPhase::connected);
    start(QStringLiteral("!dm:x"), false);
    EXPECT_TRUE(calls->log.empty());
    EXPECT_TRUE(permissions->requests.empty());
}

// The service may still hold a call that is over. It counts as no call, even in the same chat, so
// there is neither a question nor a hang-up.
TEST_F(CallEntryTest, AnEndedCallDoesNotStandInTheWay) {
    calls->current = test::callIn(CallPhase::ended);
    start(QStringLiteral("!dm:x"), false);
    EXPECT_EQ(calls->log, (std::vector<std::string>{"start !dm:x voice"}));
}

TEST_F(CallEntryTest, ACallInAnotherChatIsEndedOnlyWhenTheUserSaysSo) {
    calls->current = test::callIn(CallPhase::connected);
    answer = false;
    start(QStringLiteral("!b:x"), false);
    EXPECT_EQ(calls->log, (std::vector<std::string>{"asked call-replace"})) << "Cancel: the running call goes on";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Another call in progress"));
    EXPECT_EQ(asked[0].text, QStringLiteral("End call with Anna and start a new one with Boris?"));
    EXPECT_EQ(asked[0].no, QStringLiteral("Cancel"));
    EXPECT_EQ(asked[0].yes, QStringLiteral("End call"));

    // Only the log is cleared. The list of permission requests runs on, so its single entry at the
    // end also proves that the cancelled attempt never got to the permission step.
    calls->log.clear();
    answer = true;
    start(QStringLiteral("!b:x"), false);
    EXPECT_EQ(calls->log, (std::vector<std::string>{"asked call-replace", "hangUp", "start !b:x voice"}));
    EXPECT_EQ(permissions->requests, (std::vector<bool>{false})) << "the permission step runs after the hang-up";
}

// A plain denial ends the flow silently. Only a denial for good leads to the dialog that offers
// the settings.
TEST_F(CallEntryTest, ARefusedPermissionStartsNothing) {
    allow(CallPermission::denied);
    start(QStringLiteral("!b:x"), false);
    EXPECT_TRUE(calls->log.empty()) << "refused this time: no dialog, no call";
    EXPECT_EQ(permissions->settingsOpened, 0);
}

// Opening the settings doesn't go on to the call: the log holds the question and no start, even
// though the user said yes.
TEST_F(CallEntryTest, RefusedForGoodOffersTheSettingsWhileTheScreenShows) {
    allow(CallPermission::deniedForGood);
    answer = true;
    start(QStringLiteral("!b:x"), true);
    EXPECT_EQ(calls->log, (std::vector<std::string>{"asked call-permission-settings"}));
    EXPECT_EQ(permissions->settingsOpened, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Vantor"));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("camera and microphone")));
    EXPECT_EQ(asked[0].no, QStringLiteral("Not now"));
    EXPECT_EQ(asked[0].yes, QStringLiteral("Settings"));

    answer = false;
    // Asked for voice this time, so the text names the microphone alone.
    const bool allowed = QCoro::waitFor(callAllowed(context.get(), entry, false));
    EXPECT_FALSE(allowed);
    EXPECT_EQ(permissions->settingsOpened, 1) << "Not now opens nothing";
    EXPECT_TRUE(asked.back().text.contains(QStringLiteral("access to your microphone")));

    // The permission is still denied for good, and only the hidden context differs. The answer
    // stays no, but the question isn't raised.
    context->hide();
    asked.clear();
    EXPECT_FALSE(QCoro::waitFor(callAllowed(context.get(), entry, false)));
    EXPECT_TRUE(asked.empty()) << "no dialog over a screen that is gone";
}

// The phase decides: a call that is already connecting isn't answered a second time, since another
// device or tap may have taken it. A ringing call still needs the permission, so a denial leaves
// it unanswered.
TEST_F(CallEntryTest, AnswerCallAnswersOnlyARingingCall) {
    calls->current = test::callIn(CallPhase::incoming, true, true);
    QCoro::waitFor(answerCall(context.get(), entry));
    EXPECT_EQ(calls->log, (std::vector<std::string>{"answer"}));
    EXPECT_EQ(permissions->requests, (std::vector<bool>{true})) << "a video call asks for the camera too";

    calls->log.clear();
    calls->current = test::callIn(CallPhase::connecting, true);
    QCoro::waitFor(answerCall(context.get(), entry));
    EXPECT_TRUE(calls->log.empty()) << "answered elsewhere meanwhile";

    allow(CallPermission::denied);
    calls->current = test::callIn(CallPhase::incoming, true);
    QCoro::waitFor(answerCall(context.get(), entry));
    EXPECT_TRUE(calls->log.empty());
}

// Asks once with the camera and once without. Both kinds of permission object grant at once on the
// desktop, so the call flow needs no special case there.
TEST(CallPermissionsTest, TheDesktopGrantsWithoutAsking) {
    MacCallPermissions mac;
    EXPECT_EQ(QCoro::waitFor(mac.request(true)), CallPermission::granted);
    DeviceCallPermissions device;
    EXPECT_EQ(QCoro::waitFor(device.request(false)), CallPermission::granted);
}

} // namespace
} // namespace tolm
