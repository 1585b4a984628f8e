// A chat's scheduled messages against a fake service on fake time: headers,
// the reload after the earliest send time, actions one at a time with a
// reload after each, edits that change nothing, and refusals in words.

#include "features/input/scheduled_list.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"

#include <gtest/gtest.h>

namespace tolm::test::scheduled_list_cases {
namespace {

// Runs a ScheduledList on a fake service that records calls and counts loads, with a fake clock
// that fires the reload timer when advanced. The fake's tasks finish without waiting, so a call's
// effects can be checked on the next line; the gate is the one place where a task is held open.
// Switches on the fake must be set before the action they are meant to affect.
const QString kChat = QStringLiteral("!s:hs");

// Operations not overridden here come from NotBuiltScheduled. Each action is recorded before it
// waits or refuses, so calls lists attempts and not successes.
class FakeScheduled final : public NotBuiltScheduled {
public:
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString) override {
        // Counted before the refusal, so a failed load counts too.
        ++loads;
        if (refuseList) throw ChatException(ChatError::network);
        co_return list;
    }
    QCoro::Task<void> sendScheduledNow(QString, std::vector<QString> ids) override {
        calls.push_back(QStringLiteral("now:") + ids.at(0));
        // Holding the send here keeps the list's action unfinished until the test opens the gate.
        if (hold) co_await gate;
    }
    QCoro::Task<void> rescheduleMessage(QString, QString id, QDateTime) override {
        calls.push_back(QStringLiteral("move:") + id);
        // The co_return is what makes this body a coroutine; without it the function would have to
        // return a task itself.
        co_return;
    }
    QCoro::Task<void> editScheduledText(QString, QString id, QString text) override {
        calls.push_back(QStringLiteral("edit:") + id + QLatin1Char('=') + text);
        co_return;
    }
    QCoro::Task<void> deleteScheduled(QString, std::vector<QString> ids) override {
        calls.push_back(QStringLiteral("delete:") + ids.at(0));
        if (refuseDelete) throw ChatException(ChatError::telegramRefused, QStringLiteral("SCHEDULE_TOO_MUCH"));
        co_return;
    }
    // What the next load returns. It is copied out, so changing it later has no effect on a list
    // already handed over.
    std::vector<ScheduledMessage> list;
    std::vector<QString> calls;
    int loads = 0;
    bool refuseList = false;
    bool refuseDelete = false;
    bool hold = false;
    Gate gate;
};

// A message without a time is one that waits until the other side is online.
ScheduledMessage message(const QString& id, std::optional<QDateTime> time, QString text = QStringLiteral("hi")) {
    ScheduledMessage m;
    m.id = id;
    m.time = std::move(time);
    m.text = std::move(text);
    return m;
}

TEST(ScheduledList, HeadersRepeatWhenTheirTextChanges) {
    const AppLocalizationsEn en;
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
    // Five messages give four headers, because the first two share the text for today. The year is
    // added once it differs from that of now.
    const std::vector<ScheduledMessage> list = {
        message(QStringLiteral("1"), now.addSecs(60)),
        message(QStringLiteral("2"), now.addSecs(120)),
        message(QStringLiteral("3"), now.addDays(2)),
        message(QStringLiteral("4"), QDateTime(QDate(2027, 2, 1), QTime(9, 0))),
        message(QStringLiteral("5"), std::nullopt),
    };
    std::vector<QString> headers;
    for (const auto& row : scheduledRows(en, list, now))
        if (row.header) headers.push_back(*row.header);
    EXPECT_EQ(headers, (std::vector<QString>{QStringLiteral("Scheduled for today"), QStringLiteral("Scheduled for 6 May"),
                                             QStringLiteral("Scheduled for 1 February 2027"),
                                             QStringLiteral("Scheduled until online")}));
    EXPECT_EQ(scheduledBubbleId(QStringLiteral("42")), QStringLiteral("sch:42"));
    EXPECT_TRUE(isScheduledId(QStringLiteral("sch:42")));
    EXPECT_FALSE(isScheduledId(QStringLiteral("$42")));
}

TEST(ScheduledList, ReloadsAfterTheEarliestSendTime) {
    auto clock = std::make_shared<FakeClock>();
    FakeScheduled ops;
    ops.list = {message(QStringLiteral("a"), clock->now().addSecs(60)), message(QStringLiteral("b"), std::nullopt)};
    ScheduledList list(ops, kChat, clock);
    // There are two levels to check: the outer value says that a load has answered, and the inner
    // one is empty when that load was refused.
    ASSERT_TRUE(list.messages().value() && *list.messages().value());
    EXPECT_EQ((*list.messages().value())->size(), 2u);
    EXPECT_EQ(ops.loads, 1);
    // The send time is 60 s away and the reload comes 3 s later, at 63000 ms, so 62999 is just
    // before it and 2 more is just after.
    clock->advance(std::chrono::milliseconds(62999));
    EXPECT_EQ(ops.loads, 1);
    // Replaced before the timer fires, so the reload finds only the message without a time and has
    // nothing to set a new timer for.
    ops.list = {message(QStringLiteral("b"), std::nullopt)};
    clock->advance(std::chrono::milliseconds(2));
    EXPECT_EQ(ops.loads, 2) << "3 s after the send time";
    clock->advance(std::chrono::hours(1));
    EXPECT_EQ(ops.loads, 2) << "nothing in the future, no timer";

    ops.refuseList = true;
    list.reload();
    ASSERT_TRUE(list.messages().value());
    EXPECT_FALSE(*list.messages().value()) << "a refused list shows as none";
}

TEST(ScheduledList, ActionsRunOneAtATimeAndReload) {
    auto clock = std::make_shared<FakeClock>();
    FakeScheduled ops;
    const auto textMessage = message(QStringLiteral("t"), std::nullopt, QStringLiteral("old"));
    auto photo = message(QStringLiteral("p"), std::nullopt, QStringLiteral("caption"));
    // Media is what lets the empty text through below: a photo may lose its caption, but a text
    // message may not become empty.
    photo.media = nlohmann::json{{"kind", "photo"}};
    ScheduledList list(ops, kChat, clock);
    std::vector<QString> errors;
    list.onError = [&](std::exception_ptr e) {
        try {
            // Rethrowing is how the exception's type is recovered from the pointer. Anything other
            // than a ChatException would leave this handler.
            std::rethrow_exception(e);
        } catch (const ChatException& c) {
            errors.push_back(scheduleErrorText(AppLocalizationsEn(), c));
        }
    };

    list.edit(textMessage, QStringLiteral("old"));
    list.edit(textMessage, QString());
    EXPECT_TRUE(ops.calls.empty()) << "the same text, or an empty text message, makes no call";
    list.edit(photo, QString());
    list.edit(textMessage, QStringLiteral("new"));
    list.reschedule(QStringLiteral("t"), clock->now().addDays(1));
    EXPECT_EQ(ops.calls, (std::vector<QString>{QStringLiteral("edit:p="), QStringLiteral("edit:t=new"), QStringLiteral("move:t")}));
    // One load on construction and three for the calls made; the two edits that changed nothing
    // add none.
    EXPECT_EQ(ops.loads, 4) << "the first load and one after each action";

    ops.hold = true;
    list.sendNow(QStringLiteral("t"));
    EXPECT_TRUE(list.busy());
    list.remove(QStringLiteral("t"));
    EXPECT_EQ(ops.calls.back(), QStringLiteral("now:t")) << "dropped while one runs";
    // Opening the gate lets the held send finish before the next line, reload included, and the
    // list takes actions again.
    ops.gate.open();
    EXPECT_FALSE(list.busy());

    // Set after the dropped remove, so the one refusal comes from the call below. The service's
    // code reaches the user as a sentence.
    ops.refuseDelete = true;
    list.remove(QStringLiteral("t"));
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("A chat can have no more than 100 scheduled messages.")});
}

} // namespace
} // namespace tolm::test::scheduled_list_cases
