// The scheduled messages screen on the real home server's delayed events:
// three messages scheduled an hour ahead are listed as bubbles; through the
// screen's sheet one is edited, one rescheduled and then sent now (it
// arrives in the chat), and one deleted (it never arrives).

#include "support/service_rig.h"

#include "data/providers.h"
#include "features/input/scheduled_list.h"
#include "features/input/scheduled_screen.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;

namespace scheduled_screen_live_cases {

// Adds nothing to the base; it gives the suite its name and access to hs().
class ScheduledScreenLive : public HomeserverTest {};

// These three wrap a ready answer in a task. The parameter is taken by value, so the coroutine
// keeps its own copy even if the test changes the variable afterwards.
QCoro::Task<std::optional<ScheduledAction>> give(std::optional<ScheduledAction> a) { co_return a; }
QCoro::Task<std::optional<ScheduleAt>> giveTime(std::optional<ScheduleAt> a) { co_return a; }
QCoro::Task<std::optional<QString>> giveText(std::optional<QString> a) { co_return a; }

// A chat the client doesn't know, or one without events, counts as no match. Just the newest event
// is compared, so a later one would hide the body looked for.
bool lastIs(const mx::Client& client, const QString& chat, const QString& body) {
    auto room = client.room(chat);
    auto last = room ? room->lastEvent() : nullptr;
    return last && last->body() == body;
}

TEST_F(ScheduledScreenLive, SendNowEditRescheduleAndDeleteThroughTheScreen) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    // A fresh account name for each run keeps rooms and scheduled messages of earlier runs out of
    // the counts below.
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("later")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString chat = hs().createRoom(me, nlohmann::json{{"name", "Later"}});
    // The room was made by a direct request to the server, so wait until the client has learned of
    // it before using it.
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));
    // The server counts delays from its own clock.
    rig.clock->setNow(QDateTime::currentDateTimeUtc());
    ScheduledOps& ops = rig.service->scheduled();
    // Taken once, so all three messages share the same time and fall under one header.
    const QDateTime hour = rig.clock->now().addSecs(3600);
    for (const char* text : {"first words", "second words", "third words"})
        rig.finish(ops.scheduleText(chat, QString::fromLatin1(text), ScheduleAt{false, hour}, {}, {}, std::nullopt, {}));

    std::vector<Override> overrides;
    // The rig owns the service. The empty deleter lets the provider hold a shared pointer without
    // deleting the service a second time.
    overrides.push_back(
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
    ProviderScope scope(std::move(overrides));
    auto* theme = new ThemeScope(Theme::light(true));
    scope.setChild(theme);
    auto* column = new QVBoxLayout(theme);
    auto* screen = new ScheduledScreen(*rig.service, rig.clock, chat, false, theme);
    column->addWidget(screen);
    // The answers to the screen's questions. The lambdas below read them when the screen asks, so
    // each step must set them before its tap.
    std::optional<ScheduledAction> action;
    std::optional<ScheduleAt> time;
    std::optional<QString> text;
    ScheduledScreen::Questions questions;
    questions.action = [&](ScheduledMessage) { return give(action); };
    questions.time = [&](QDateTime, bool, std::optional<QDateTime>) { return giveTime(time); };
    questions.text = [&](QString) { return giveText(text); };
    screen->setQuestions(questions);
    scope.resize(500, 800);
    // The widgets are laid out as if visible, which the bubble positions need, but no window
    // appears.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();

    const auto shown = [&] {
        std::vector<ScheduledMessage> out;
        // Two levels may be empty, the value and the list inside it; either one gives an empty
        // vector, so the waits simply keep polling.
        if (const auto& v = screen->list().messages().value(); v && *v) out = **v;
        return out;
    };
    // Messages are looked up by text because their ids can change; an empty string means that no
    // message has that text.
    const auto idOf = [&](const QString& body) {
        for (const auto& m : shown())
            if (m.text == body) return m.id;
        return QString();
    };
    const auto tap = [&](const QString& id) {
        // No rectangle means that the bubble isn't there to click. The false fails the caller's
        // assertion instead of clicking at a made-up place.
        const auto r = screen->bubbles()->bubbleRect(id);
        if (!r) return false;
        QTest::mouseClick(screen->bubbles()->viewport(), Qt::LeftButton, {}, r->center().toPoint());
        return true;
    };
    // Waited for before the next tap, so that a step doesn't start while the last change or its
    // reload is still running.
    const auto settled = [&] { return !screen->list().busy() && !screen->list().loading(); };
    ASSERT_TRUE(rig.until([&] { return shown().size() == 3u; })) << "the screen never listed the three";
    EXPECT_EQ(screen->bubbles()->rowCount(), 4u) << "one header for the three";

    // Edited: the server holds the new text under a new id.
    const QString first = idOf(QStringLiteral("first words"));
    action = ScheduledAction::edit;
    text = QStringLiteral("first words, edited");
    ASSERT_TRUE(tap(first));
    ASSERT_TRUE(rig.until([&] { return settled() && !idOf(QStringLiteral("first words, edited")).isEmpty(); }))
        << "the edit never showed";
    EXPECT_TRUE(idOf(QStringLiteral("first words")).isEmpty());
    // Still three: the edited message took the place of the old one and was not added beside it.
    EXPECT_EQ(shown().size(), 3u);

    // Rescheduled to tomorrow: a header of its own.
    const QString second = idOf(QStringLiteral("second words"));
    action = ScheduledAction::reschedule;
    // One day ahead is 24 hours, and the wait below asks for more than two hours from now, so the
    // old time of one hour can't pass while the server's exact time may differ a little.
    time = ScheduleAt{false, rig.clock->now().addDays(1)};
    ASSERT_TRUE(tap(second));
    ASSERT_TRUE(rig.until([&] {
        for (const auto& m : shown())
            if (m.text == QStringLiteral("second words")) return settled() && m.time && *m.time > hour.addSecs(3600);
        return false;
    })) << "the new time never showed";

    // Sent now: it arrives in the chat and leaves the list.
    action = ScheduledAction::sendNow;
    // Looked up again rather than reusing the id from before the reschedule, which may no longer
    // be current.
    ASSERT_TRUE(tap(idOf(QStringLiteral("second words"))));
    ASSERT_TRUE(rig.until([&] { return lastIs(rig.client(), chat, QStringLiteral("second words")); }))
        << "the message never arrived";
    ASSERT_TRUE(rig.until([&] { return settled() && idOf(QStringLiteral("second words")).isEmpty(); }));

    // Deleted: gone from the server's list.
    action = ScheduledAction::delete_;
    ASSERT_TRUE(tap(idOf(QStringLiteral("third words"))));
    ASSERT_TRUE(rig.until([&] { return settled() && shown().size() == 1u; })) << "the delete never showed";
    // Asks the service again instead of reading the screen, so a bubble merely hidden from the
    // list would be noticed.
    const auto left = rig.finish(ops.scheduledMessages(chat));
    ASSERT_TRUE(left && left->size() == 1u);
    EXPECT_EQ(left->front().text, QStringLiteral("first words, edited"));
    // One header and the one message left.
    EXPECT_EQ(screen->bubbles()->rowCount(), 2u);
    EXPECT_FALSE(lastIs(rig.client(), chat, QStringLiteral("third words")));
}

} // namespace scheduled_screen_live_cases
