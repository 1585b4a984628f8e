// The scheduled messages screen over a fake service on fake time: the
// bubbles and headers it paints, the spinner and the empty pill, and the four
// actions reached by a click on a painted bubble, with the edits and picks
// that change nothing making no call.

#include "features/input/scheduled_screen.h"

#include "features/input/composer_bar.h"
#include "features/input/send_menu.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/input/scheduled_list.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::scheduled_screen_cases {
namespace {

// The fake takes the chat id in each of its methods but never looks at it, so one id serves all
// the tests here.
const QString kChat = QStringLiteral("!later:hs");

// Keeps the scheduled messages in memory and logs each write as one short string, so a test can
// compare a whole sequence of calls with a single vector. Only deleteScheduled changes the list.
// After a send, an edit or a move, the next load returns the same messages, which lets a test
// click the same bubble again.
class FakeScheduledOps final : public NotBuiltScheduled {
public:
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString) override {
        // Counted before the gate, so a load that is still held back is already in the count.
        ++loads;
        // With holdList set the load stops here until the test opens listGate. The list is read
        // only after that, so a test may still change it while the spinner shows.
        if (holdList) co_await listGate;
        // A copy: GCC 12 moves a member named in co_return.
        std::vector<ScheduledMessage> copy = list;
        co_return copy;
    }
    QCoro::Task<void> sendScheduledNow(QString, std::vector<QString> ids) override {
        // Only the first id goes into the log, and at(0) throws on an empty vector instead of
        // reading past its end.
        calls.push_back(QStringLiteral("now:") + ids.at(0));
        co_return;
    }
    QCoro::Task<void> rescheduleMessage(QString, QString id, QDateTime time) override {
        // For a message t moved to 10:00 on 6 May 2026 local time, the entry reads
        // move:t@2026-05-06T10:00:00.
        calls.push_back(QStringLiteral("move:") + id + QLatin1Char('@') + time.toString(Qt::ISODate));
        co_return;
    }
    QCoro::Task<void> editScheduledText(QString, QString id, QString text) override {
        // The text follows the equals sign unquoted, so an emptied caption on p is logged as
        // edit:p= with nothing after it.
        calls.push_back(QStringLiteral("edit:") + id + QLatin1Char('=') + text);
        co_return;
    }
    QCoro::Task<void> deleteScheduled(QString, std::vector<QString> ids) override {
        calls.push_back(QStringLiteral("delete:") + ids.at(0));
        // Thrown after the call is logged and before the erase: a refused delete can be seen in
        // calls, and the message stays in the list.
        if (refuse) throw ChatException(ChatError::telegramRefused, QStringLiteral("SCHEDULE_DATE_INVALID"));
        // The erase is what makes the reload after a successful delete come back without the
        // message. An id that is not in the list removes nothing.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ScheduledMessage& m) { return m.id == ids.at(0); }),
                   list.end());
        co_return;
    }
    // What the next load returns. A test that changes it must cause a load before the widgets can
    // show the change.
    std::vector<ScheduledMessage> list;
    // Grows in call order until a test clears it, so an exact comparison covers everything since
    // the last clear.
    std::vector<QString> calls;
    int loads = 0;
    bool holdList = false;
    bool refuse = false;
    Gate listGate;
};

// Answers with the scheduled operations alone. The pointer it hands over is to its own member, so
// the operations live exactly as long as the service, and widgets using them must go first.
class FakeService final : public NotBuiltChatService {
public:
    FakeService() {
        Answers answers;
        answers.scheduled = &ops;
        answerWith(answers);
    }
    FakeScheduledOps ops;
};

// Fills in just the id, time and text. No time means the message waits until the recipient is
// online; a test that needs html or media sets it on the returned value.
ScheduledMessage message(const QString& id, std::optional<QDateTime> time, QString text) {
    ScheduledMessage m;
    m.id = id;
    m.time = std::move(time);
    m.text = std::move(text);
    return m;
}

// These three helpers turn a stored answer into the task that a question must return. The
// parameter is taken by value, so the coroutine frame holds its own copy and later changes to the
// Rig's fields do not reach an answer already given.
QCoro::Task<std::optional<ScheduledAction>> answerAction(std::optional<ScheduledAction> a) { co_return a; }
QCoro::Task<std::optional<ScheduleAt>> answerTime(std::optional<ScheduleAt> a) { co_return a; }
QCoro::Task<std::optional<QString>> answerText(std::optional<QString> a) { co_return a; }

// Hosts one screen over the fakes. The order of use is: construct, fill service->ops, call open(),
// set the answers, then click. Members are destroyed in reverse order, so scope takes its widgets
// down while the clock and the service they refer to are still alive.
struct Rig {
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
    std::unique_ptr<ProviderScope> scope;
    // Null until open() runs. The widget tree under scope owns the screen, so the Rig never
    // deletes it.
    ScheduledScreen* screen = nullptr;
    // The answer to the next action question. This field, time and text are read at the moment a
    // question is asked, and an empty one stands for a dialog that was dismissed.
    std::optional<ScheduledAction> action;
    std::optional<ScheduleAt> time;
    std::optional<QString> text;
    // Logs each question with its subject, in the order asked: action:t for the sheet on message
    // t, then time: or text: with the value the dialog would start from.
    std::vector<QString> asked;

    // Builds the window without the screen, so that a test can still prepare the service before
    // the first load.
    explicit Rig(bool desktop = true) {
        std::vector<Override> overrides;
        // Widgets that look up the service or the clock through the scope get the fakes this way;
        // the screen itself is handed the same two objects in open().
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        auto* theme = new ThemeScope(Theme::light(desktop));
        scope->setChild(theme);
        // Fixed to English because the tests compare titles and messages word for word, whatever
        // the machine's locale.
        theme->setLocale(QLocale(QLocale::English));
        new QVBoxLayout(theme);
        scope->resize(500, 700);
        // Lets show() lay out the widgets and mark them visible without putting a window on the
        // display. Clicks need real bubble positions.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        themeScope = theme;
    }
    // Creates the screen, swaps its dialogs for the stored answers and lets pending events run, so
    // a load that is not held has arrived on return. Call it once the service is prepared;
    // reminders picks the wording for the chat with oneself.
    void open(bool reminders = false) {
        screen = new ScheduledScreen(*service, clock, kChat, reminders, themeScope);
        themeScope->layout()->addWidget(screen);
        ScheduledScreen::Questions q;
        q.action = [this](ScheduledMessage m) {
            asked.push_back(QStringLiteral("action:") + m.id);
            return answerAction(action);
        };
        // Logs the time the picker would open on, or none when the message has no time.
        q.time = [this](QDateTime, bool, std::optional<QDateTime> initial) {
            asked.push_back(QStringLiteral("time:") + (initial ? initial->toString(Qt::ISODate) : QStringLiteral("none")));
            return answerTime(time);
        };
        q.text = [this](QString old) {
            asked.push_back(QStringLiteral("text:") + old);
            return answerText(text);
        };
        screen->setQuestions(q);
        screen->show();
        QCoreApplication::processEvents();
    }
    // A click on the painted bubble of a scheduled message.
    void click(const QString& id, Qt::MouseButton button = Qt::LeftButton) {
        const auto r = screen->bubbles()->bubbleRect(id);
        // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(r) << "no bubble for " << id.toStdString();
        // The press goes to the viewport, since a scroll area receives its mouse events there, and
        // the rectangle's centre is used as a viewport position.
        QTest::mouseClick(screen->bubbles()->viewport(), button, {}, r->center().toPoint());
        QCoreApplication::processEvents();
    }
    ThemeScope* themeScope = nullptr;
};

TEST(ScheduledBubble, AMediaMessageIsAFileRowNamedAfterItsFileOrKind) {
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
    auto text = message(QStringLiteral("1"), std::nullopt, QStringLiteral("hello"));
    text.html = QStringLiteral("<b>hello</b>");
    const ChatMessage plain = scheduledBubble(text, QStringLiteral("@me:hs"), now);
    // The painted message carries the prefix sch: before the scheduled id, while the list's own
    // lookups use the bare id.
    EXPECT_EQ(plain.id, QStringLiteral("sch:1"));
    EXPECT_TRUE(plain.isMine);
    EXPECT_EQ(plain.kind, MessageKind::text);
    EXPECT_EQ(plain.time, now) << "a message for when online stands at now";
    EXPECT_EQ(plain.html, text.html);
    EXPECT_FALSE(plain.attachment);

    struct Case {
        const char* what;
        // The media record comes in two shapes: a flat one with kind, name and sizes at the top,
        // and one with msgtype, where the sizes sit inside info.
        nlohmann::json record;
        QString name;
        std::optional<int> width;
        // The flat shape counts in seconds and the other in milliseconds: a duration of 7 becomes
        // 7000 ms, while 4500 stays 4500.
        std::optional<std::chrono::milliseconds> duration;
    };
    // A value of the wrong sign or type, such as a width of -5 or a duration of "x", is left out
    // and does not spoil the rest. An unknown kind or a record that is no object still gives a
    // file row, only with an empty name.
    const Case cases[] = {
        {"bridge photo with a name", {{"kind", "photo"}, {"name", "beach.jpg"}, {"w", 800}, {"h", 600}}, QStringLiteral("beach.jpg"), 800, std::nullopt},
        {"bridge photo without a name", {{"kind", "photo"}}, QStringLiteral("photo"), std::nullopt, std::nullopt},
        {"bridge voice in seconds", {{"kind", "voice"}, {"duration", 7}}, QStringLiteral("voice"), std::nullopt, std::chrono::seconds(7)},
        {"unknown kind and a bad size", {{"kind", "hologram"}, {"w", -5}}, QString(), std::nullopt, std::nullopt},
        {"server image", {{"msgtype", "m.image"}, {"filename", "cat.png"}, {"info", {{"w", 640}, {"duration", "x"}}}}, QStringLiteral("cat.png"), 640, std::nullopt},
        {"server video without a file name", {{"msgtype", "m.video"}, {"info", {{"duration", 4500}}}}, QStringLiteral("video"), std::nullopt, std::chrono::milliseconds(4500)},
        {"not an object", nlohmann::json::array(), QString(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto m = message(QStringLiteral("2"), now.addDays(1), QStringLiteral("caption"));
        m.html = QStringLiteral("<i>caption</i>");
        m.media = c.record;
        const ChatMessage b = scheduledBubble(m, QString(), now);
        EXPECT_EQ(b.kind, MessageKind::file) << c.what;
        ASSERT_TRUE(b.attachment) << c.what;
        EXPECT_EQ(b.attachment->name, c.name) << c.what;
        EXPECT_EQ(b.attachment->width, c.width) << c.what;
        EXPECT_EQ(b.attachment->duration, c.duration) << c.what;
        EXPECT_FALSE(b.html) << c.what << ": rich text only without media";
        EXPECT_EQ(b.text, QStringLiteral("caption")) << c.what;
    }
}

TEST(ScheduledScreen, ShowsASpinnerWhileLoadingThenTheRowsOrThePill) {
    Rig rig;
    // Must be set before open(), which otherwise lets the load finish and leaves no spinner to
    // see.
    rig.service->ops.holdList = true;
    rig.open();
    EXPECT_TRUE(rig.screen->bubbles()->loadingShown());
    rig.service->ops.list = {};
    rig.service->ops.listGate.open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.screen->bubbles()->loadingShown());
    EXPECT_EQ(rig.screen->bubbles()->emptyText(), QStringLiteral("No scheduled messages"));
    EXPECT_EQ(rig.screen->findChild<QLabel*>(QStringLiteral("scheduled-title"))->text(),
              QStringLiteral("Scheduled Messages"));

    // A second Rig whose list was never filled, opened as reminders: the same empty state with
    // other words for the pill and the title.
    Rig saved;
    saved.open(true);
    EXPECT_EQ(saved.screen->bubbles()->emptyText(), QStringLiteral("No reminders"));
    EXPECT_EQ(saved.screen->findChild<QLabel*>(QStringLiteral("scheduled-title"))->text(), QStringLiteral("Reminders"));

    Rig full;
    const QDateTime now = full.clock->now();
    // On the clock's 10:00 the first two fall at 10:10 and 10:20 of the same day and share one
    // header. The message without a time gets a header of its own, after the dated ones.
    full.service->ops.list = {message(QStringLiteral("a"), now.addSecs(600), QStringLiteral("one")),
                              message(QStringLiteral("b"), now.addSecs(1200), QStringLiteral("two")),
                              message(QStringLiteral("c"), std::nullopt, QStringLiteral("three"))};
    full.open();
    auto* list = full.screen->bubbles();
    ASSERT_EQ(list->rowCount(), 5u) << "today's header, two bubbles, the online header, one bubble";
    // A header row has an empty id, which is how the checks tell it from a bubble.
    EXPECT_EQ(list->idAt(0), QString());
    EXPECT_EQ(list->idAt(1), QStringLiteral("a"));
    EXPECT_EQ(list->idAt(2), QStringLiteral("b"));
    EXPECT_EQ(list->idAt(3), QString());
    EXPECT_EQ(list->idAt(4), QStringLiteral("c"));
    EXPECT_EQ(list->messageRowAt(1)->message().id, QStringLiteral("sch:a"));
    EXPECT_TRUE(list->messageRowAt(4)->message().isMine);
}

TEST(ScheduledScreen, EachActionCallsTheServiceOnceAndReloads) {
    for (const bool desktop : {true, false}) {
        Rig rig(desktop);
        const QDateTime now = rig.clock->now();
        const QDateTime at = now.addDays(1);
        auto photo = message(QStringLiteral("p"), at, QStringLiteral("caption"));
        photo.media = nlohmann::json{{"kind", "photo"}};
        rig.service->ops.list = {message(QStringLiteral("t"), at, QStringLiteral("old")), photo};
        rig.open();
        // Taken after opening, so the check below counts only the loads that the action causes.
        const int loads = rig.service->ops.loads;

        rig.action = ScheduledAction::sendNow;
        rig.click(QStringLiteral("t"));
        EXPECT_EQ(rig.asked, (std::vector<QString>{QStringLiteral("action:t")})) << "desktop " << desktop;
        EXPECT_EQ(rig.service->ops.calls, (std::vector<QString>{QStringLiteral("now:t")}));
        EXPECT_EQ(rig.service->ops.loads, loads + 1) << "reloaded after the action";

        // Edits that change nothing, or empty a text message, make no call.
        rig.service->ops.calls.clear();
        rig.action = ScheduledAction::edit;
        // The first value equals the message's text and the second would leave a text message with
        // nothing in it.
        for (const QString& same : {QStringLiteral("old"), QString()}) {
            rig.text = same;
            rig.click(QStringLiteral("t"));
        }
        rig.text = std::nullopt;  // cancelled
        rig.click(QStringLiteral("t"));
        EXPECT_TRUE(rig.service->ops.calls.empty());
        rig.text = QStringLiteral("new");
        rig.click(QStringLiteral("t"));
        rig.text = QString();  // a photo may lose its caption
        rig.click(QStringLiteral("p"));
        // One exact comparison also shows that none of the three earlier clicks made a call that
        // arrived late.
        EXPECT_EQ(rig.service->ops.calls,
                  (std::vector<QString>{QStringLiteral("edit:t=new"), QStringLiteral("edit:p=")}));

        // Rescheduling starts at the message's time; a dismissed picker changes nothing.
        rig.service->ops.calls.clear();
        rig.asked.clear();
        rig.action = ScheduledAction::reschedule;
        rig.time = std::nullopt;
        rig.click(QStringLiteral("t"));
        EXPECT_TRUE(rig.service->ops.calls.empty());
        // The action sheet is asked first and the picker second, so the last entry is the
        // picker's.
        EXPECT_EQ(rig.asked.back(), QStringLiteral("time:") + at.toString(Qt::ISODate));
        rig.time = ScheduleAt{false, now.addDays(2)};
        rig.click(QStringLiteral("t"));
        EXPECT_EQ(rig.service->ops.calls,
                  (std::vector<QString>{QStringLiteral("move:t@") + now.addDays(2).toString(Qt::ISODate)}));

        // Delete acts at once; the bubble leaves with the reloaded list.
        rig.action = ScheduledAction::delete_;
        rig.click(QStringLiteral("t"));
        // The log still begins with the move from the step before, so only its last entry is
        // compared.
        EXPECT_EQ(rig.service->ops.calls.back(), QStringLiteral("delete:t"));
        EXPECT_FALSE(rig.screen->bubbles()->rowOf(QStringLiteral("t")));
        EXPECT_TRUE(rig.screen->bubbles()->rowOf(QStringLiteral("p")));

        // A dismissed sheet does nothing.
        rig.service->ops.calls.clear();
        rig.action = std::nullopt;
        rig.click(QStringLiteral("p"));
        EXPECT_TRUE(rig.service->ops.calls.empty());
    }
}

TEST(ScheduledScreen, ARefusalIsShownInWordsAndTheListStays) {
    Rig rig;
    rig.service->ops.list = {message(QStringLiteral("x"), rig.clock->now().addDays(1), QStringLiteral("later"))};
    rig.service->ops.refuse = true;
    rig.open();
    rig.action = ScheduledAction::delete_;
    // The right button leads to the same question as the left one used in the other tests.
    rig.click(QStringLiteral("x"), Qt::RightButton);
    EXPECT_EQ(rig.service->ops.calls, (std::vector<QString>{QStringLiteral("delete:x")}));
    const auto* host = SnackHost::of(rig.screen);
    ASSERT_TRUE(host->current());
    // The user reads a sentence about the allowed times, not the code SCHEDULE_DATE_INVALID that
    // the exception carries.
    EXPECT_EQ(*host->current(), QStringLiteral("Choose a time from a minute to a year ahead."));
    EXPECT_TRUE(rig.screen->bubbles()->rowOf(QStringLiteral("x")));
    // The list has to leave its busy state after a failure as well as after a success.
    EXPECT_FALSE(rig.screen->list().busy());
}

// A message scheduled from the composer's send menu shows the clock in the
// emptied field at once, not only when the chat is opened again.
TEST(ScheduledEntry, AMessageScheduledFromTheComposerShowsTheClockAtOnce) {
    // Declared before the window so that it is destroyed after it; the widgets inside still refer
    // to the service until then.
    FakeService service;
    ThemeScope window(Theme::light(true));
    window.setLocale(QLocale(QLocale::English));
    window.resize(600, 200);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* bar = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat, &window);
    bar->resize(600, 80);
    window.show();
    // Stands in for scheduling by putting the message straight into the fake's list; the entry can
    // learn of it only by loading again. The lambda is itself a coroutine, so its capture lives in
    // bar->onSchedule, which must not be reassigned while it runs.
    bar->onSchedule = [&service](QString text) -> QCoro::Task<bool> {
        service.ops.list = {message(QStringLiteral("s"), QDateTime::currentDateTime().addDays(1), text)};
        co_return true;
    };
    QCoreApplication::processEvents();
    auto* clock = bar->findChild<ScheduledEntry*>(QStringLiteral("scheduled-button"));
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->isHidden()) << "nothing scheduled yet";
    QTest::keyClicks(bar->findChild<QTextEdit*>(QStringLiteral("message-field")), QStringLiteral("later"));
    // Remembers the menus that already exist, so the one opened next can be told apart from them.
    const auto before = bar->findChildren<SendMenu*>();
    bar->openSendMenu();
    SendMenu* menu = nullptr;
    for (SendMenu* m : bar->findChildren<SendMenu*>())
        if (!before.contains(m)) menu = m;
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("send-schedule")) a->trigger();
    menu->close();
    // Sending, emptying the field and looking for scheduled messages follow one another, and each
    // step may post events for the next, so one pass may not be enough.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(bar->findChild<QTextEdit*>(QStringLiteral("message-field"))->toPlainText().isEmpty());
    EXPECT_TRUE(clock->hasScheduled());
    EXPECT_FALSE(clock->isHidden()) << "the way to the scheduled message shows in the emptied field";
}

TEST(ScheduledEntry, ShowsInTheEmptyFieldWhileTheChatHasScheduledMessagesAndOpensTheScreen) {
    FakeService service;
    ThemeScope window(Theme::light(true));
    window.setLocale(QLocale(QLocale::English));
    window.resize(500, 700);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    auto* entry = new ScheduledEntry(composerGroupsOf(test::borrowed(service)).scheduled,
                                     composerGroupsOf(test::borrowed(service)).chatList, kChat, &window);
    QCoreApplication::processEvents();
    EXPECT_FALSE(entry->hasScheduled());
    EXPECT_TRUE(entry->isHidden()) << "nothing scheduled";

    service.ops.list = {message(QStringLiteral("a"), QDateTime::currentDateTime().addDays(1), QStringLiteral("later"))};
    // Filling the fake's list tells nobody, so the entry has to be asked to look again.
    entry->recheck();
    QCoreApplication::processEvents();
    EXPECT_FALSE(entry->isHidden());
    EXPECT_EQ(entry->toolTip(), QStringLiteral("Scheduled Messages"));
    entry->setFieldEmpty(false);
    EXPECT_TRUE(entry->isHidden()) << "not while the field holds text";
    entry->setFieldEmpty(true);

    // Opening the screen loads once and closing it makes the entry look again, so the total must
    // rise by more than one.
    const int loads = service.ops.loads;
    entry->click();
    QCoreApplication::processEvents();
    auto* screen = window.findChild<ScheduledScreen*>();
    ASSERT_TRUE(screen) << "a layer over the window";
    EXPECT_EQ(screen->geometry(), window.rect());
    // Emptied while the screen is open: the entry can hide at the end only if it loads afresh
    // after the screen closes.
    service.ops.list.clear();
    screen->findChild<QToolButton*>(QStringLiteral("scheduled-back"))->click();
    for (int i = 0; i < 5; ++i) {
        // processEvents() alone does not carry out deleteLater() when no event loop is running, so
        // the deferred deletes are sent by hand. Without this the closed screen could still be
        // found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(window.findChild<ScheduledScreen*>());
    EXPECT_GT(service.ops.loads, loads + 1) << "looked again after closing";
    EXPECT_TRUE(entry->isHidden()) << "the last one went";
}

} // namespace
} // namespace tolm::test::scheduled_screen_cases
