// The settings controller: the ranges its setters keep, that an equal record
// is neither published nor saved, and the setters that act on the chat
// service (mutes, the always-notify exception, presence sharing), including
// what stays when the service fails.

#include "base/async_errors.h"
#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_muting.h"
#include "data/chat_service.h"
#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Keeps a copy of each document handed to save, so a test can count the saves as well as read
// them.
struct Saving final : SettingsStore {
    AppSettings first;
    std::vector<AppSettings> saved;
    bool fail = false;
    const AppSettings& initial() const override { return first; }
    QCoro::Task<void> save(AppSettings document) override {
        // Recorded before the failure switch is looked at, so a save that fails is still counted
        // in saved.
        saved.push_back(document);
        if (fail) throw std::runtime_error("disk full");
        // With no co_await here, this statement makes save a coroutine, so the throw above ends up
        // in the returned task and not at the place of the call.
        co_return;
    }
};

// The server's mutes, and the whole mute over them as the chat service runs
// it: with Telegram's own mute and the settings the fixture links.
struct Mutes final : NotBuiltMute {
    // The fixture fills in these four links after construction. They have to be set before the
    // first muteChat, which hands them on to ChatMuting.
    TelegramGroupOps* telegram = nullptr;
    // Gives a pointer and is asked anew on demand, because the controller behind it may go while a
    // mute is still waiting; it then yields null.
    std::function<MuteSettings*()> settings;
    std::function<bool(const QString&)> isChannel;
    std::function<QDateTime()> now;
    // Runs the real ChatMuting rule with this object as its server side, so whatever the rule
    // decides comes back through setMuted or muteFor below and is recorded there.
    QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct) override {
        // A local of the coroutine, so it lives in the frame until the mute it started has ended,
        // also when the gate holds that mute for several turns of the event loop.
        ChatMuting muting({[this]() -> MuteOps& { return *this; }, [this] { return telegram; }, settings, isChannel, now});
        auto mute = muting.mute(std::move(chatId), choice, direct);
        co_await std::move(mute);
    }

    // Holds the calls that got past failFor, in order. An entry is added before the gate, so a
    // mute that is still waiting is already listed.
    std::vector<std::pair<QString, bool>> set;
    std::vector<std::pair<QString, std::chrono::milliseconds>> timed;
    // The one chat whose mutes fail; those of other chats go through, which lets a test fail in
    // the middle of a series.
    std::optional<QString> failFor;
    // Set: every mute waits until it is completed.
    std::optional<Completion<void>> gate;
    QCoro::Task<void> setMuted(QString chatId, bool muted) override {
        // Thrown before anything is recorded, so a failed mute leaves no entry in set.
        if (failFor == chatId) throw ChatException(ChatError::network);
        set.emplace_back(chatId, muted);
        if (gate) {
            auto held = gate->wait();
            co_await std::move(held);
        }
    }
    // Same order as setMuted: failure first, then the record, then the gate.
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) override {
        if (failFor == chatId) throw ChatException(ChatError::network);
        timed.emplace_back(chatId, duration);
        if (gate) {
            auto held = gate->wait();
            co_await std::move(held);
        }
    }
};

// Refuses each request after noting it, so a test can tell that the server was asked and that the
// refusal did no harm to the caller.
struct Presence final : NotBuiltProfile {
    std::vector<bool> sharing;
    QCoro::Task<void> setPresenceSharing(bool share) override {
        sharing.push_back(share);
        throw ChatException(ChatError::network);  // never reaches the caller
        // Never reached, but it makes the function a coroutine, so the exception is stored in the
        // task instead of leaving the call itself.
        co_return;
    }
};

// Saves that end only when the test lets them.
struct HeldSaving final : SettingsStore {
    AppSettings first;
    Completion<void> gate;
    // Filled after the gate has opened, so an entry means a save that ended and not one that
    // merely began.
    std::vector<AppSettings> written;
    const AppSettings& initial() const override { return first; }
    QCoro::Task<void> save(AppSettings document) override {
        auto held = gate.wait();
        co_await std::move(held);
        written.push_back(std::move(document));
    }
};

// Presence sharing that answers only when the test lets it.
struct HeldPresence final : NotBuiltProfile {
    std::vector<bool> asked;
    // Counted before the refusal is thrown, so a refused request counts as ended too.
    int ended = 0;
    // Read after the gate has opened. A test can therefore choose the answer while the request is
    // already waiting.
    std::optional<ChatError> refuse;
    Completion<void> gate;
    QCoro::Task<void> setPresenceSharing(bool share) override {
        asked.push_back(share);
        auto held = gate.wait();
        co_await std::move(held);
        ++ended;
        if (refuse) throw ChatException(*refuse);
    }
};

struct HeldPresenceService final : NotBuiltChatService {
    HeldPresence presence;
    HeldPresenceService() {
        Answers a;
        // The address of this object's own member is handed over, so the service has to stay where
        // it was built for as long as it is used.
        a.profile = &presence;
        answerWith(a);
    }
};

// The settings as the preference file holds them; none without the key.
std::optional<AppSettings> settingsOnDisk(const QString& folder) {
    // Pending writes have to reach the file first; otherwise the read below could see an older
    // document.
    PreferenceStore::obtainIn(folder)->flush();
    QFile file(folder + QStringLiteral("/preferences.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The settings are a JSON text inside a JSON string, so they are parsed twice: here for the
    // outer object, then by decode. A broken outer file gives an empty object, so the key has no
    // string and the result is none.
    const QJsonValue text = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("settings"));
    if (!text.isString()) return std::nullopt;
    return AppSettings::decode(text.toString());
}

// Telegram's own mute: each call kept; it may fail, or hang until released.
struct TelegramMutes final : NotBuiltTelegramGroup {
    // One call with its arguments. The end is a point in time and not a length; none stands for a
    // mute without end, or for an unmute.
    struct Call {
        QString chatId;
        bool muted;
        std::optional<QDateTime> until;
        // Lets a test compare a whole call at once, the end time included.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::optional<ChatError> fail;
    std::optional<Completion<void>> gate;
    QCoro::Task<void> telegramMuteChat(QString chatId, bool muted, std::optional<QDateTime> until) override {
        // Recorded before the gate and the failure, so calls lists what was asked, whatever came
        // of it.
        calls.push_back({chatId, muted, until});
        if (gate) {
            auto held = gate->wait();
            co_await std::move(held);
        }
        // Looked at after the wait, so a test may set the failure while the calls are still held.
        if (fail) throw ChatException(*fail, QStringLiteral("telegram: HTTP 429 "));
    }
};

// Joins the three recording fakes into one chat service. The answers point at its own members, so
// tests read the results straight from mutes, presence and telegram.
struct Service final : NotBuiltChatService {
    Mutes mutes;
    Presence presence;
    TelegramMutes telegram;
    Service() {
        Answers a;
        a.mutes = &mutes;
        a.profile = &presence;
        a.telegramGroups = &telegram;
        answerWith(a);
    }
};

// Wires a controller and a fake service to each other: the controller asks the service to mute,
// and the service's mute rule reads and edits the settings of that same controller.
class SettingsControllerTest : public ::testing::Test {
protected:
    SettingsControllerTest() {
        SettingsController::Links links;
        links.store = store;
        // A function, so the service is looked up when it is needed and not when the links are
        // made.
        links.service = [this]() -> ChatService& { return service; };
        links.isChannel = [this](const QString& id) { return channels.count(id) > 0; };
        links.clock = clock;
        controller = std::make_unique<SettingsController>(links);
        service.mutes.telegram = &service.telegram;
        // Reads the pointer at the time of the call, so after controller.reset() the mute rule
        // gets null and not a dangling address.
        service.mutes.settings = [this]() -> MuteSettings* { return controller.get(); };
        service.mutes.isChannel = links.isChannel;
        // The same fake clock the controller has, so the end of a timed mute can be computed
        // exactly in a test.
        service.mutes.now = [this] { return clock->now(); };
    }
    // Lets the event loop run until nothing is left to do, which is when started saves and
    // unawaited requests have ended; a loop that doesn't come to rest fails the test.
    void settle() { EXPECT_TRUE(runUntilIdle()); }

    std::shared_ptr<Saving> store = std::make_shared<Saving>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    Service service;
    std::set<QString> channels;
    // Declared last and so destroyed first: its links reach into service and channels, which have
    // to be there until it has gone.
    std::unique_ptr<SettingsController> controller;
};

// Each row calls one or more setters and then looks at the resulting record.
TEST_F(SettingsControllerTest, SettersKeepTheirRanges) {
    struct Case {
        const char* name;
        std::function<void(SettingsController&)> set;
        std::function<bool(const AppSettings&)> holds;
    };
    // Text size is rounded and kept within 12 to 30: 15.6 gives 16, 40 gives 30 and 3.2 gives 12.
    // The row for a value that is no number asks merely for a result in range; such a value
    // compares false with both bounds, so a plain clamp would let it through.
    const std::vector<Case> cases = {
        {"text size rounds", [](auto& c) { c.setMessageTextSize(15.6); }, [](const AppSettings& s) { return s.messageTextSize == 16.0; }},
        {"text size above", [](auto& c) { c.setMessageTextSize(40); }, [](const AppSettings& s) { return s.messageTextSize == 30.0; }},
        {"text size below", [](auto& c) { c.setMessageTextSize(3.2); }, [](const AppSettings& s) { return s.messageTextSize == 12.0; }},
        {"text size not a number", [](auto& c) { c.setMessageTextSize(std::nan("")); }, [](const AppSettings& s) { return s.messageTextSize >= 12.0 && s.messageTextSize <= 30.0; }},
        {"bubble radius", [](auto& c) { c.setBubbleRadius(-4); }, [](const AppSettings& s) { return s.bubbleRadius == 0.0; }},
        {"power saver", [](auto& c) { c.setPowerSaverLevel(140); }, [](const AppSettings& s) { return s.powerSaverLevel == 100; }},
        {"list ratio", [](auto& c) { c.setDesktopListRatio(1.5); }, [](const AppSettings& s) { return s.desktopListRatio == 0.99; }},
        {"third column keeps the others",
         [](auto& c) {
             c.setThirdColumn(true, 320.0, 40.0, std::nullopt);
             // Absent arguments leave their fields alone, so the three values of the first call
             // stay and just the ratio changes, from 1.5 down to its limit of 0.99.
             c.setThirdColumn(std::nullopt, std::nullopt, std::nullopt, 1.5);
         },
         [](const AppSettings& s) { return s.tabbedSection && s.thirdColumnWidth == 320.0 && s.thirdExtendedBy == 40.0 && s.desktopListRatio == 0.99; }},
        {"night keeps the absent end", [](auto& c) { c.setNight(60, std::nullopt); }, [](const AppSettings& s) { return s.nightFrom == 60 && s.nightTo == 480; }},
        {"extension allowed then forbidden in other case",
         [](auto& c) {
             c.allowExtension(QStringLiteral("PDF"));
             // Succeeds only if both calls bring the extension to the same case; otherwise PDF
             // would stay in the set.
             c.forbidExtension(QStringLiteral("pdf"));
         },
         [](const AppSettings& s) { return s.noWarningExtensions.empty(); }},
        {"app background turns on", [](auto& c) { c.setAppBackground(Wallpaper{{0xff00ff00u}, false, std::nullopt, false}, true); },
         [](const AppSettings& s) { return s.appBackgroundDarkOn && !s.appBackgroundLightOn && s.appBackgroundDark.colors.size() == 1; }},
        {"markers only turn on", [](auto& c) { c.markBatteryOffered(); c.markBatteryOffered(); }, [](const AppSettings& s) { return s.batteryOffered; }},
    };
    for (const auto& c : cases) {
        // A new controller for each row, so no row sees the settings of another. Only the store is
        // given, as these setters work without the service, the channel test and the clock.
        SettingsController fresh({std::make_shared<MemorySettingsStore>(), {}, {}, {}});
        c.set(fresh);
        EXPECT_TRUE(c.holds(fresh.state())) << c.name;
    }
}

TEST_F(SettingsControllerTest, AnEqualRecordIsNeitherPublishedNorSaved) {
    // Large emoji are on by default, so this is a real change and gives the one save counted
    // below.
    controller->setLargeEmoji(false);
    settle();
    ASSERT_EQ(store->saved.size(), 1u);
    controller->setLargeEmoji(false);
    // Rounding comes before the comparison: 16.2 becomes 16, the record equals the current one,
    // and nothing is started.
    controller->setMessageTextSize(16.2);  // 16 already
    settle();
    // Counted in the controller as well as in the store, so a save that was started but did not
    // arrive would show too.
    EXPECT_EQ(controller->savesStarted(), 1);
    EXPECT_EQ(store->saved.size(), 1u);
}

TEST_F(SettingsControllerTest, AFailedSaveKeepsTheRunningState) {
    store->fail = true;
    controller->setTrayIcon(false);
    settle();
    // The change is in force in memory although the disk refused it; the single entry in saved
    // shows that the write was tried.
    EXPECT_FALSE(controller->state().trayIcon);
    EXPECT_EQ(store->saved.size(), 1u);
}

TEST_F(SettingsControllerTest, MutingFollowsTheChatKindRule) {
    const QString group = QStringLiteral("!g:s");
    struct Case {
        const char* name;
        bool groupsOn;
        bool muted;
        bool serverMute;
        bool always;
    };
    // The order matters, because all rows share one controller: the exception added by the third
    // row is what the fourth has to remove.
    const std::vector<Case> cases = {
        {"mute with groups on", true, true, true, false},
        {"unmute with groups on", true, false, false, false},
        {"unmute with groups off: an exception", false, false, false, true},
        {"mute with groups off: exception removed, server left unmuted", false, true, false, false},
    };
    for (const auto& c : cases) {
        controller->setNotifyType(NotifyType::groups, NotifyTypeSettings{c.groupsOn, true, true});
        run(controller->setChatMuted(group, false, c.muted));
        // Guards the back() below, which must not be called on an empty vector.
        ASSERT_FALSE(service.mutes.set.empty());
        EXPECT_EQ(service.mutes.set.back(), std::make_pair(group, c.serverMute)) << c.name;
        EXPECT_EQ(controller->state().notify.always.count(group) > 0, c.always) << c.name;
    }
}

// Turns off channels and leaves groups on, so the same mute has two outcomes, depending on what
// isChannel says of the chat.
TEST_F(SettingsControllerTest, AChannelFollowsTheChannelsKind) {
    const QString channel = QStringLiteral("!c:s");
    channels.insert(channel);
    controller->setNotifyType(NotifyType::channels, NotifyTypeSettings{false, true, true});
    run(controller->setChatMuted(channel, false, true));
    // The channels' kind is already silent, so the server is told false although the user asked
    // for a mute.
    EXPECT_EQ(service.mutes.set.back(), std::make_pair(channel, false));
    run(controller->setChatMuted(QStringLiteral("!g:s"), false, true));
    EXPECT_EQ(service.mutes.set.back(), std::make_pair(QStringLiteral("!g:s"), true)) << "groups are still on";
}

TEST_F(SettingsControllerTest, AFailedMuteLeavesTheSettings) {
    const QString group = QStringLiteral("!g:s");
    controller->setNotifyType(NotifyType::groups, NotifyTypeSettings{false, true, true});
    // A copy of the whole record, so that a change to any field that takes part in equality would
    // show at the end.
    const AppSettings before = controller->state();
    service.mutes.failFor = group;
    // With groups off, this unmute would add an always-notify exception if it succeeded. The
    // server refuses first, so the exception must not appear.
    EXPECT_THROW(run(controller->setChatMuted(group, false, false)), ChatException);
    // The last argument asks for the period to be remembered, but after a failure mutePeriods must
    // not gain the hour.
    EXPECT_THROW(run(controller->muteChatFor(group, 1h, true)), ChatException);
    EXPECT_EQ(controller->state(), before);
    EXPECT_TRUE(service.telegram.calls.empty()) << "Telegram follows only a mute that was made";
}

TEST_F(SettingsControllerTest, TelegramsOwnMuteFollowsEachMute) {
    const QString chat = QStringLiteral("!t:s");
    // Taken once for the expected end; the timed mute gives an equal value because the service
    // reads the same fake clock.
    const QDateTime now = clock->now();
    using Call = TelegramMutes::Call;
    // The action returns its task without waiting, and the loop below runs it to its end.
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(SettingsController&)> act;
        Call expected;
    };
    const std::vector<Case> cases = {
        {"muted for ever", [&](auto& c) { return c.setChatMuted(chat, false, true); }, {chat, true, std::nullopt}},
        {"unmuted", [&](auto& c) { return c.setChatMuted(chat, true, false); }, {chat, false, std::nullopt}},
        // Even where the kind is off and the server is left unmuted.
        {"muted with its kind off",
         [&](auto& c) {
             c.setNotifyType(NotifyType::groups, NotifyTypeSettings{false, true, true});
             return c.setChatMuted(chat, false, true);
         },
         {chat, true, std::nullopt}},
        {"muted for a period, ending from the clock's now", [&](auto& c) { return c.muteChatFor(chat, 8h, false); },
         {chat, true, now.addSecs(8 * 3600)}},
    };
    for (const auto& c : cases) {
        run(c.act(*controller));
        ASSERT_FALSE(service.telegram.calls.empty()) << c.name;
        EXPECT_EQ(service.telegram.calls.back(), c.expected) << c.name;
    }
    // One call per row, four in all. Looking at the last call alone would miss a mute that was
    // sent to Telegram twice.
    EXPECT_EQ(service.telegram.calls.size(), cases.size());
}

// The controller goes while the service still mutes; the service answers
// later: the wait ends cancelled and no setting is edited or saved.
TEST_F(SettingsControllerTest, AMuteAnsweredAfterTheControllerWentEndsCancelled) {
    // Covers the four calls that wait on the service and could edit settings once it has answered.
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(SettingsController&)> start;
    };
    const std::vector<Case> cases = {
        {"mute", [](SettingsController& c) { return c.setChatMuted(QStringLiteral("!a:s"), true, true); }},
        {"mute for a while", [](SettingsController& c) { return c.muteChatFor(QStringLiteral("!a:s"), 1h, true); }},
        {"exception cleared", [](SettingsController& c) { return c.clearChatException(QStringLiteral("!a:s"), false); }},
        {"notifications reset",
         [](SettingsController& c) { return c.resetNotifications({{QStringLiteral("!a:s"), false}, {QStringLiteral("!b:s"), false}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own controller, so it can be destroyed in the middle of a call while
        // the fixture's controller stays. The store is shared, which is why saves are compared
        // with an earlier count and not with zero.
        SettingsController::Links links;
        links.store = store;
        links.service = [this]() -> ChatService& { return service; };
        links.clock = clock;
        auto owner = std::make_unique<SettingsController>(links);
        // The service's mute records in the settings that stand at each step.
        service.mutes.settings = [&owner]() -> MuteSettings* { return owner.get(); };
        // Closed before the call starts, so the first mute stops there and the controller can go
        // during the wait.
        service.mutes.gate.emplace();
        bool ended = false;
        bool cancelled = false;
        // Task and flags come in as parameters, not captures: the lambda object is gone at the end
        // of this statement, while the coroutine runs on and keeps its parameters in its own
        // frame.
        auto waiter = [](QCoro::Task<void> work, bool& end, bool& cancel) -> QCoro::Task<> {
            try {
                // Another kind of exception would skip the last line and leave end false, so the
                // row would fail and not pass for a cancellation.
                co_await std::move(work);
            } catch (const TaskCancelled&) {
                cancel = true;
            }
            // Reached after success and after cancellation alike; the cancel flag tells the two
            // apart.
            end = true;
        }(c.start(*owner), ended, cancelled);
        EXPECT_FALSE(ended);
        const std::size_t saves = store->saved.size();
        // The controller has to go before the gate opens, or the mute would end in the ordinary
        // way and nothing would be tested.
        owner.reset();
        service.mutes.gate->complete();
        EXPECT_TRUE(runUntilIdle());
        EXPECT_TRUE(ended) << "the wait never ends";
        // Removed after the loop has come to rest, since until then a mute may still be waiting on
        // it.
        service.mutes.gate.reset();
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(store->saved.size(), saves) << "a gone controller saved";
    }
    // The link set in the loop refers to owner, which no longer exists here, so the fixture's own
    // link is put back.
    service.mutes.settings = [this]() -> MuteSettings* { return controller.get(); };
}

TEST_F(SettingsControllerTest, TelegramsMuteIsNotWaitedFor) {
    // Keeps both Telegram calls open until the end of the test.
    service.telegram.gate.emplace();
    bool ended = false;
    // The lambda has a name and so outlives the coroutine's run. That is needed because the
    // coroutine uses the captures after its first wait.
    auto both = [&]() -> QCoro::Task<void> {
        co_await controller->setChatMuted(QStringLiteral("!t:s"), false, true);
        co_await controller->muteChatFor(QStringLiteral("!t:s"), 1h, true);
        ended = true;
    };
    TaskScope tasks;
    tasks.spawn(both());
    // A mute that waited for Telegram would never end here.
    EXPECT_TRUE(runUntilIdle());
    EXPECT_TRUE(ended);
    EXPECT_EQ(service.telegram.calls.size(), 2u);
    EXPECT_EQ(controller->state().mutePeriods, std::vector<std::chrono::milliseconds>{1h});
    // The controller goes while both still run; their end meets nobody.
    controller.reset();
    // Set after both calls began and read once the gate opens, so both now fail.
    service.telegram.fail = ChatError::telegramFlood;
    std::vector<QString> logged;
    // Collects errors that no caller caught. The handler refers to logged, so the previous one has
    // to be back in place before logged goes.
    const auto previous = setUncaughtErrorHandler([&](std::exception_ptr e, const QString&) {
        logged.push_back(describeError(e));
        return true;
    });
    service.telegram.gate->complete();
    settle();
    setUncaughtErrorHandler(previous);
    // With the controller gone, even the failure of its calls is not reported.
    EXPECT_TRUE(logged.empty());
}

TEST_F(SettingsControllerTest, AFailedTelegramMuteGoesToTheErrorLog) {
    // An entry of none would stand for an exception of another type, so an unexpected error makes
    // the comparison fail instead of being lost.
    std::vector<std::optional<ChatError>> logged;
    const auto previous = setUncaughtErrorHandler([&](std::exception_ptr e, const QString&) {
        try {
            // The handler gets a pointer to the exception; throwing it again is the way to find
            // out its type.
            std::rethrow_exception(e);
        } catch (const ChatException& c) {
            logged.push_back(c.error());
        } catch (...) {
            logged.push_back(std::nullopt);
        }
        return true;
    });
    service.telegram.fail = ChatError::telegramFlood;
    // With groups off, the unmute below leaves a visible trace, the always-notify exception, which
    // is checked at the end.
    controller->setNotifyType(NotifyType::groups, NotifyTypeSettings{false, true, true});
    EXPECT_NO_THROW(run(controller->setChatMuted(QStringLiteral("!t:s"), false, false)));
    EXPECT_NO_THROW(run(controller->muteChatFor(QStringLiteral("!t:s"), 1h, true)));
    settle();
    setUncaughtErrorHandler(previous);
    // One entry for each of the two calls: neither is swallowed, neither is reported twice, and
    // neither reached the caller.
    EXPECT_EQ(logged, (std::vector<std::optional<ChatError>>{ChatError::telegramFlood, ChatError::telegramFlood}));
    // What the user did here stands.
    EXPECT_EQ(controller->state().notify.always.count(QStringLiteral("!t:s")), 1u);
    EXPECT_EQ(controller->state().mutePeriods, std::vector<std::chrono::milliseconds>{1h});
}

// The newest period comes first and at most two are kept: after 1h and 8h the list is 8h, 1h, and
// 24h then pushes out 1h.
TEST_F(SettingsControllerTest, RememberedMutePeriodsKeepTheNewestTwo) {
    run(controller->muteChatFor(QStringLiteral("!a:s"), 1h, true));
    run(controller->muteChatFor(QStringLiteral("!a:s"), 8h, true));
    EXPECT_EQ(controller->state().mutePeriods, (std::vector<std::chrono::milliseconds>{8h, 1h}));
    run(controller->muteChatFor(QStringLiteral("!a:s"), 24h, true));
    EXPECT_EQ(controller->state().mutePeriods, (std::vector<std::chrono::milliseconds>{24h, 8h}));
    // False as the last argument: the chat is muted for two hours, but the list stays as it was.
    run(controller->muteChatFor(QStringLiteral("!a:s"), 2h, false));
    EXPECT_EQ(controller->state().mutePeriods, (std::vector<std::chrono::milliseconds>{24h, 8h}));
    // All four mutes reached the server, whether their period was remembered or not.
    EXPECT_EQ(service.mutes.timed.size(), 4u);
}

TEST_F(SettingsControllerTest, ResettingNotificationsStopsAtTheFirstFailedUnmute) {
    // Moves the rules away from their defaults, so a reset that took place too early could be
    // seen.
    controller->setNotifyType(NotifyType::private_, NotifyTypeSettings{false, false, false});
    const NotifyRules before = controller->state().notify;
    service.mutes.failFor = QStringLiteral("!b:s");
    EXPECT_THROW(run(controller->resetNotifications({{QStringLiteral("!a:s"), false}, {QStringLiteral("!b:s"), false}, {QStringLiteral("!c:s"), false}})), ChatException);
    // The chats are taken in order: a is unmuted, b fails, and c is never asked.
    EXPECT_EQ(service.mutes.set, (std::vector<std::pair<QString, bool>>{{QStringLiteral("!a:s"), false}}));
    // The rules go back to their defaults after all unmutes have succeeded, so a failure on the
    // way leaves them whole.
    EXPECT_EQ(controller->state().notify, before);
    service.mutes.failFor.reset();
    run(controller->resetNotifications({{QStringLiteral("!b:s"), false}}));
    EXPECT_EQ(controller->state().notify, NotifyRules{});
}

TEST_F(SettingsControllerTest, ShowingOnlineSwitchesPresenceSharingWithoutFailing) {
    // The fake refuses this request, yet the setter returns normally and the setting stays
    // changed.
    controller->setShowOnline(false);
    settle();
    EXPECT_FALSE(controller->state().showOnline);
    EXPECT_EQ(service.presence.sharing, std::vector<bool>{false});
}

TEST(SettingsProvider, StartsFromTheStoreAndPublishesEachChange) {
    AppSettings stored;
    stored.largeEmoji = false;
    // The store is replaced before the first read, since the controller takes its starting record
    // from it.
    ProviderContainer container({settingsStoreProvider.overrideWithValue(std::make_shared<MemorySettingsStore>(stored))});
    EXPECT_FALSE(container.read(settingsProvider).largeEmoji);
    auto controller = container.notifier(settingsProvider);
    std::vector<bool> seen;
    // The listener is called for changes, not for the value at the time of subscribing, so seen
    // holds just the one true. The returned handle is kept so the subscription lasts until the end
    // of the test.
    auto sub = container.listen<AppSettings>(settingsProvider, [&](const AppSettings& s) { seen.push_back(s.largeEmoji); });
    controller->setLargeEmoji(true);
    EXPECT_TRUE(container.read(settingsProvider).largeEmoji);
    EXPECT_EQ(seen, std::vector<bool>{true});
}

// Nothing turns the event loop between the change and the controller's end.
TEST(SettingsControllerSaves, AChangeJustBeforeTheControllerGoesIsOnDisk) {
    struct Case {
        const char* name;
        std::function<void(SettingsController&)> change;
        std::function<bool(const AppSettings&)> holds;
    };
    // The rows build on each other through one folder: the third turns large emoji back on after
    // the first turned them off, and still expects the 24 written by the second.
    const std::vector<Case> cases = {
        {"one change", [](SettingsController& c) { c.setLargeEmoji(false); },
         [](const AppSettings& s) { return !s.largeEmoji; }},
        {"the last of several",
         [](SettingsController& c) {
             c.setMessageTextSize(20);
             // Two changes without a turn of the loop between them: the file has to end with 24,
             // not with 20.
             c.setMessageTextSize(24);
         },
         [](const AppSettings& s) { return s.messageTextSize == 24.0; }},
        {"a change back", [](SettingsController& c) { c.setLargeEmoji(true); },
         [](const AppSettings& s) { return s.largeEmoji && s.messageTextSize == 24.0; }},
    };
    // Outside the loop on purpose, so each new controller opens what the one before it left.
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the controller's life before the file is read, with no run of
            // the event loop in between.
            SettingsController::Links links;
            links.store = SharedPrefsSettingsStore::openNow(preferencesIn(dir.path()));
            SettingsController controller(std::move(links));
            c.change(controller);
        }
        const auto stored = settingsOnDisk(dir.path());
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(c.holds(*stored));
    }
}

TEST(SettingsControllerSaves, ASaveUnderWayWhenTheControllerGoesStillEnds) {
    auto store = std::make_shared<HeldSaving>();
    {
        SettingsController::Links links;
        links.store = store;
        SettingsController controller(std::move(links));
        // This save stops at the gate, so it is still under way when the controller goes; the
        // change after it must not be lost either.
        controller.setLargeEmoji(false);
        controller.setChatBlur(false);
    }
    // The store is shared, so it is still here after the controller. Opening the gate once is
    // enough for both saves.
    store->gate.complete();
    ASSERT_TRUE(runUntilIdle());
    // One document for each change. The last one carries both, since each save takes the whole
    // record and not just the changed field.
    ASSERT_EQ(store->written.size(), 2u);
    EXPECT_FALSE(store->written.back().largeEmoji);
    EXPECT_FALSE(store->written.back().chatBlur);
}

// Presence sharing whose controller goes while the server is asked: the
// controller's end waits for nothing, and the answer meets nobody.
TEST(SettingsControllerPresence, AControllerThatGoesMidRequestNeitherCrashesNorWaits) {
    struct Case {
        const char* name;
        std::optional<ChatError> answer;  // none: the server took it
    };
    const std::vector<Case> cases = {{"taken", std::nullopt}, {"refused", ChatError::network}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPresenceService service;
        auto store = std::make_shared<Saving>();
        SettingsController::Links links;
        links.store = store;
        links.service = [&service]() -> ChatService& { return service; };
        // Held by pointer, so the test decides the moment at which it goes.
        auto controller = std::make_unique<SettingsController>(std::move(links));
        std::vector<QString> logged;
        const auto previous = setUncaughtErrorHandler([&](std::exception_ptr e, const QString&) {
            logged.push_back(describeError(e));
            return true;
        });
        controller->setShowOnline(false);
        // The request goes out within the setter itself; the event loop has not turned yet.
        EXPECT_EQ(service.presence.asked, std::vector<bool>{false});
        controller.reset();
        // The answer is chosen before the gate opens, because the fake reads it directly after its
        // wait.
        service.presence.refuse = c.answer;
        service.presence.gate.complete();
        // Shows that the request ran to its end although nobody waits for it. The result is kept
        // in a variable so that the error handler can be put back before the checks.
        const bool ended = runUntilIdle() && service.presence.ended == 1;
        setUncaughtErrorHandler(previous);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(logged.empty());
        // The store gets the new value whatever the server answers, the refusal included.
        ASSERT_EQ(store->saved.size(), 1u) << "the setting itself is saved";
        EXPECT_FALSE(store->saved[0].showOnline);
    }
}

} // namespace
} // namespace tolm::test
