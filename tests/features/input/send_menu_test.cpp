// The send button's menu: which entries it offers and where it stands, and
// the composer bar carrying out a choice (silent send, schedule, translate).

#include "features/input/send_menu.h"

#include "data/chat_service_core.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "features/input/composer_bar.h"
#include "support/gate.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/theme/composer_metrics.h"

#include <QAction>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::test::send_menu_cases {
namespace {

using E = SendMenuEntry;

// The rows fill SendMenuInputs by position: the text, then flags for editing, waiting forwards, a
// running translation, and the translate, schedule and send-with hooks. The six flags look alike
// to the compiler, so reordering those members would change what the rows test without an error.
TEST(SendMenuEntries, FollowTheHooksTheTextAndTheState) {
    struct Case {
        const char* name;
        SendMenuInputs in;
        // Compared as a whole vector, so the order counts as well as the content: translate,
        // schedule, silent.
        std::vector<E> entries;
    };
    const QString hi = QStringLiteral("hi");
    const std::vector<Case> cases = {
        {"only send-with, empty, no forwards", {QString(), false, false, false, false, false, true}, {}},
        {"forwards waiting, empty field", {QString(), false, true, false, false, false, true}, {E::silent}},
        {"everything with text", {hi, false, false, false, true, true, true}, {E::translate, E::schedule, E::silent}},
        {"while translating", {hi, false, false, true, true, true, true}, {E::schedule, E::silent}},
        {"schedule needs text", {QString(), false, true, false, true, true, true}, {E::silent}},
        {"editing offers nothing", {hi, true, false, false, true, true, true}, {}},
        {"no hooks", {hi, false, false, false, false, false, false}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sendMenuEntries(c.in), c.entries) << c.name;
    EXPECT_FALSE(hasSendMenu({hi, true, false, false, true, true, true})) << "no menu on the check button";
    // These are the inputs of the first row, whose entry list is empty. hasSendMenu tells whether
    // the button can have a menu at all, not whether an entry is on offer right now.
    EXPECT_TRUE(hasSendMenu({QString(), false, false, false, false, false, true}));
}

// The anchor keeps the button's size and column and moves up by entries times height plus the gap.
// For three entries the top is 500 - 132 = 368, less the gap; for one it is 456, less the gap.
TEST(SendMenuAnchor, StandsOneButtonHeightPerEntryAndAGapAbove) {
    const QRect button(300, 500, 44, 44);
    const int gap = kComposerMetrics.sendMenu.gap;
    EXPECT_EQ(sendMenuAnchor(button, 3), QRect(300, 500 - 3 * 44 - gap, 44, 44));
    EXPECT_EQ(sendMenuAnchor(button, 1), QRect(300, 500 - 44 - gap, 44, 44));
}

class SilentTimeline final : public NotBuiltTimeline {
public:
    QCoro::Task<void> sendText(QString, QString text, SendTextOptions options) override {
        // Keeps just the text and the silent flag, in sending order. A QCoro task starts running
        // when called, so the entry is there as soon as sendText returns.
        sent.emplace_back(text, options.silent);
        co_return;
    }
    std::vector<std::pair<QString, bool>> sent;
};

class Service final : public NotBuiltChatService {
public:
    Service() {
        Answers answers;
        // Members are built before the constructor body runs, so this points at a finished
        // timeline, which lives as long as the service.
        answers.timeline = &timeline;
        answerWith(answers);
    }
    SilentTimeline timeline;
};

struct Bar {
    // Declared before the bar, so it is built first and destroyed last; the bar is constructed
    // from it.
    Service service;
    ComposerBar bar{composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!c:hs")};
    Bar() {
        bar.resize(600, 80);
        bar.show();
    }
    QTextEdit* field() { return bar.findChild<QTextEdit*>(QStringLiteral("message-field")); }
    void type(const QString& text) { QTest::keyClicks(field(), text); }
    // The menu this opening made, if any.
    SendMenu* open() {
        // A closed menu can remain a child of the bar until its deferred delete runs, so the new
        // menu is found by comparing the children before and after. Null means that openSendMenu
        // made none.
        const auto before = bar.findChildren<SendMenu*>();
        bar.openSendMenu();
        for (SendMenu* menu : bar.findChildren<SendMenu*>())
            if (!before.contains(menu)) return menu;
        return nullptr;
    }
    std::vector<QString> keys(SendMenu* menu) {
        std::vector<QString> out;
        // Object names in menu order, so a comparison checks which entries there are and how they
        // are sorted.
        for (QAction* a : menu->actions()) out.push_back(a->objectName());
        return out;
    }
    // Picks an entry as a click would: the action, then the menu closes.
    void choose(SendMenu* menu, const char* key) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(key)) a->trigger();
        menu->close();
        QCoreApplication::processEvents();
        // Without a running event loop processEvents leaves deferred deletes waiting, so they are
        // delivered here by type. Don't use the menu pointer after choose returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST(SendMenuOfTheBar, SendWithoutSoundSendsSilentlyAndEmptiesTheField) {
    // No hook is set on this bar, so the silent send goes through the service's timeline instead
    // of to an owner.
    Bar b;
    b.type(QStringLiteral("psst"));
    SendMenu* menu = b.open();
    ASSERT_TRUE(menu) << "a bar that sends by itself offers the silent send";
    EXPECT_EQ(b.keys(menu), std::vector<QString>{QStringLiteral("send-silent")});
    b.choose(menu, "send-silent");
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(!b.service.timeline.sent.empty());
    EXPECT_EQ(b.service.timeline.sent[0], std::pair(QStringLiteral("psst"), true));
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(b.field()->toPlainText().isEmpty());
}

TEST(SendMenuOfTheBar, AnOwnerGetsPlainSendsAndSilentOnesApart) {
    Bar b;
    std::vector<QString> plain;
    std::vector<std::pair<QString, SendOptions>> with;
    b.bar.onSend = [&](QString text, StyleRanges) { plain.push_back(text); };
    b.bar.onSendWith = [&](QString text, StyleRanges, SendOptions o) { with.emplace_back(text, o); };
    b.type(QStringLiteral("one"));
    QTest::keyClick(b.field(), Qt::Key_Return);
    EXPECT_EQ(plain, std::vector<QString>{QStringLiteral("one")});
    EXPECT_TRUE(with.empty());
    // The field still holds "one" after the Return above: with onSend set, the bar leaves the text
    // in place, so the silent send picks up the same words.
    b.choose(b.open(), "send-silent");
    ASSERT_EQ(with.size(), 1u);
    EXPECT_EQ(with[0].first, QStringLiteral("one"));
    EXPECT_EQ(with[0].second, (SendOptions{true, false}));

    // onSend stays set, so the bar does not fall back to sending by itself, and the change counts
    // at the next opening.
    b.bar.onSendWith = nullptr;
    EXPECT_FALSE(b.open()) << "an owner without send-with: no entry, no menu";
}

TEST(SendMenuOfTheBar, ScheduleEmptiesTheFieldOnlyWhenTheOwnerScheduled) {
    Bar b;
    // Captured by reference and read when the hook runs, so one hook can first refuse and later
    // accept.
    bool answer = false;
    std::vector<QString> asked;
    b.bar.scheduleLabel = QStringLiteral("Set a Reminder");
    b.bar.onSchedule = [&](QString text) -> QCoro::Task<bool> {
        asked.push_back(text);
        co_return answer;
    };
    // The outer spaces show two rules at once: the owner is given the trimmed "later", while a
    // refusal leaves the field exactly as typed.
    b.type(QStringLiteral("  later  "));
    SendMenu* menu = b.open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(b.keys(menu), (std::vector<QString>{QStringLiteral("send-schedule"), QStringLiteral("send-silent")}));
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Set a Reminder"));
    b.choose(menu, "send-schedule");
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("later")});
    EXPECT_EQ(b.field()->toPlainText(), QStringLiteral("  later  ")) << "refused: the text stays";

    answer = true;
    b.choose(b.open(), "send-schedule");
    EXPECT_TRUE(b.field()->toPlainText().isEmpty());
    // Scheduling is the owner's work, so nothing may reach the timeline even when the field is
    // emptied.
    EXPECT_TRUE(b.service.timeline.sent.empty());
}

TEST(SendMenuOfTheBar, TranslateReplacesTheTextAndIsNotOfferedWhileItRuns) {
    Bar b;
    Gate gate;
    std::optional<QString> result = QStringLiteral("hola");
    b.bar.draftLanguage = QStringLiteral("es");
    b.bar.onTranslate = [&](QString) -> QCoro::Task<std::optional<QString>> {
        // The task stops here until the test opens the gate, which gives it time to look at the
        // menu in the middle of a translation.
        co_await gate;
        co_return result;
    };
    b.type(QStringLiteral("hello"));
    SendMenu* menu = b.open();
    ASSERT_TRUE(menu);
    ASSERT_EQ(b.keys(menu).front(), QStringLiteral("translate-draft"));
    // Checks the fixed start of the label and leaves open how the language "es" is named.
    EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("Translate to ")));
    b.choose(menu, "translate-draft");
    // choose has returned but the translation still waits at the gate, so this second menu must
    // lack the translate entry while the silent send stays.
    SendMenu* during = b.open();
    ASSERT_TRUE(during);
    EXPECT_EQ(b.keys(during), std::vector<QString>{QStringLiteral("send-silent")});
    during->close();
    gate.open();
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(b.field()->toPlainText() == QStringLiteral("hola"));
    EXPECT_EQ(b.keys(b.open()).front(), QStringLiteral("translate-draft")) << "offered again once done";
}

TEST(SendMenuOfTheBar, TheCheckButtonOfAnEditOpensNoMenu) {
    Bar b;
    // Both hooks are set, so text alone would bring up the silent entry; the missing menu is then
    // due to the edit.
    b.bar.onSend = [](QString, StyleRanges) {};
    b.bar.onSendWith = [](QString, StyleRanges, SendOptions) {};
    ComposerView view;
    view.editing = QStringLiteral("$e");
    b.bar.setView(view);
    b.type(QStringLiteral("fixed"));
    EXPECT_FALSE(b.open());
}

} // namespace
} // namespace tolm::test::send_menu_cases
