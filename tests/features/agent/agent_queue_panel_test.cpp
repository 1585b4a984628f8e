// The agent's queue panel: its title, each row's state and controls, and
// what the controls report.

#include "features/agent/agent_queue_panel.h"
#include "l10n/app_localizations.h"
#include "support/idle_loop.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolm {
namespace {

// Checks the queue panel with hand-built turns, finding its widgets by object name, so those names
// are part of what is tested. The panel tests share a rig that parents the panel to a theme scope
// and gathers what the callbacks report as strings in one list. A test shows the turns first, then
// looks up a row by its turn's id, and then inspects or clicks the controls in it. The status
// words, the edit dialog and a turn's first line are checked without filling the panel.
AgentQueuedTurn agentPanelTurn(const QString& id, const QString& text, bool failed = false,
                               std::optional<ChatError> error = std::nullopt) {
    AgentQueuedTurn t;
    t.id = id;
    t.text = text;
    t.failed = failed;
    t.error = error;
    return t;
}

// The callbacks capture this, so a rig has to stay at the address where it was built. The panel is
// a plain pointer that the rig does not delete itself; it is handed the theme scope as its parent.
struct AgentPanelRig {
    AgentPanelRig() {
        theme = std::make_unique<ThemeScope>(Theme::light(true));
        // The expected texts are English, so the locale is fixed here instead of following the
        // machine's.
        theme->setLocale(QLocale(QLocale::English));
        // Lets show() lay out the widgets and make them count as visible without a window
        // appearing on the screen.
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        AgentQueuePanel::Uses uses;
        uses.onNow = [this](const AgentQueuedTurn& t) { told.push_back(QStringLiteral("now ") + t.id); };
        uses.onEdit = [this](const AgentQueuedTurn& t) { told.push_back(QStringLiteral("edit ") + t.id); };
        uses.onRemove = [this](const AgentQueuedTurn& t) { told.push_back(QStringLiteral("remove ") + t.id); };
        uses.onRetry = [this](const AgentQueuedTurn& t) { told.push_back(QStringLiteral("retry ") + t.id); };
        panel = new AgentQueuePanel(std::move(uses), theme.get());
        theme->resize(600, 400);
        // Qt calls a child visible only when its ancestors are shown too, so isVisible() on the
        // panel would be false without this.
        theme->show();
    }
    // Turn "q1" is looked up as "agent-queued-q1". The controls share that prefix, so the search
    // also asks for the row type. An unknown id gives null.
    AgentQueuedRow* row(const QString& id) const {
        return panel->findChild<AgentQueuedRow*>(QStringLiteral("agent-queued-") + id);
    }
    // Searches below the given row only: rows use the same control names, so a search from the
    // panel could find another row's control.
    static bool has(QWidget* row, const char* key) { return row->findChild<QWidget*>(QLatin1String(key)) != nullptr; }

    std::unique_ptr<ThemeScope> theme;
    AgentQueuePanel* panel = nullptr;
    // One entry for each callback in the order they came, the action and then the turn's id, such
    // as "now q1".
    std::vector<QString> told;
};

// The label is looked up once and read again after the second show(), so the panel has to change
// the text of the same label and not build a new one. An empty list hides the whole panel.
TEST(AgentQueuePanel, TheTitleCountsTheTurns) {
    AgentPanelRig rig;
    rig.panel->show({agentPanelTurn(QStringLiteral("q1"), QStringLiteral("a"))}, std::nullopt);
    auto* title = rig.panel->findChild<QLabel*>(QStringLiteral("agent-queue-title"));
    EXPECT_EQ(title->text(), QStringLiteral("1 message queued"));
    std::vector<AgentQueuedTurn> five;
    for (int i = 1; i <= 5; ++i) five.push_back(agentPanelTurn(QStringLiteral("q%1").arg(i), QStringLiteral("t")));
    rig.panel->show(five, std::nullopt);
    EXPECT_EQ(title->text(), QStringLiteral("5 messages queued"));
    EXPECT_TRUE(rig.panel->isVisible());
    rig.panel->show({}, std::nullopt);
    EXPECT_FALSE(rig.panel->isVisible());
}

TEST(AgentQueuePanel, EachStateHasItsControls) {
    AgentPanelRig rig;
    // The turn being sent is named by the second argument, not by a field of the turn, while
    // failure is the turn's own flag. So q2 is going, q3 has failed and q1, with neither, waits.
    rig.panel->show({agentPanelTurn(QStringLiteral("q1"), QStringLiteral("waiting")),
                     agentPanelTurn(QStringLiteral("q2"), QStringLiteral("going")),
                     agentPanelTurn(QStringLiteral("q3"), QStringLiteral("failed"), true)},
                    QStringLiteral("q2"));
    struct Case {
        const char* id;
        AgentQueuedState state;
        bool retry;
        bool now;
    };
    // Retry belongs to the failed row alone, and "now" is missing only while the turn is already
    // going. Edit and remove are expected in all three states.
    for (const Case& c : {Case{"q1", AgentQueuedState::waiting, false, true},
                          Case{"q2", AgentQueuedState::going, false, false},
                          Case{"q3", AgentQueuedState::failed, true, true}}) {
        AgentQueuedRow* row = rig.row(QString::fromLatin1(c.id));
        // Stops the test here, because the next lines use the row pointer.
        ASSERT_TRUE(row) << c.id;
        EXPECT_EQ(row->state(), c.state) << c.id;
        EXPECT_EQ(AgentPanelRig::has(row, "agent-queued-retry"), c.retry) << c.id;
        EXPECT_EQ(AgentPanelRig::has(row, "agent-queued-now"), c.now) << c.id;
        EXPECT_TRUE(AgentPanelRig::has(row, "agent-queued-edit")) << c.id;
        EXPECT_TRUE(AgentPanelRig::has(row, "agent-queued-remove")) << c.id;
    }
}

TEST(AgentQueuePanel, StatusLinesName) {
    const AppLocalizationsEn en;
    // The last argument says whether the turn is going. A failed turn without an error gets the
    // bare "Not sent", one with an error gets its text after a colon, and a waiting turn gets no
    // line.
    EXPECT_EQ(agentQueuedStatus(en, agentPanelTurn(QStringLiteral("q"), QString()), true),
              QStringLiteral("Stopping the answer…"));
    EXPECT_EQ(agentQueuedStatus(en, agentPanelTurn(QStringLiteral("q"), QString(), true), false),
              QStringLiteral("Not sent"));
    EXPECT_TRUE(agentQueuedStatus(en, agentPanelTurn(QStringLiteral("q"), QString(), true, ChatError::agentBusy), false)
                    .startsWith(QStringLiteral("Not sent: The agent is still answering in this chat")));
    EXPECT_TRUE(agentQueuedStatus(en, agentPanelTurn(QStringLiteral("q"), QString()), false).isEmpty());
}

TEST(AgentQueuePanel, ControlsReportTheirTurn) {
    AgentPanelRig rig;
    // The turn is failed because that state has all four controls; a waiting turn has no retry
    // button, and the click below would go through null.
    rig.panel->show({agentPanelTurn(QStringLiteral("q1"), QStringLiteral("a"), true)}, std::nullopt);
    AgentQueuedRow* row = rig.row(QStringLiteral("q1"));
    for (const char* key : {"agent-queued-retry", "agent-queued-now", "agent-queued-edit", "agent-queued-remove"})
        row->findChild<QToolButton*>(QLatin1String(key))->click();
    EXPECT_EQ(rig.told, (std::vector<QString>{QStringLiteral("retry q1"), QStringLiteral("now q1"),
                                              QStringLiteral("edit q1"), QStringLiteral("remove q1")}));
}

TEST(AgentQueuePanel, TheEditDialogSavesTheTrimmedTextOrNothing) {
    AgentPanelRig rig;
    // The result is read after the click has closed the dialog, so the dialog must not delete
    // itself on the spot when it finishes.
    auto* dialog = new AgentQueueEditDialog(QStringLiteral("old"), rig.theme.get());
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    dialog->show();
    EXPECT_EQ(dialog->field()->objectName(), QStringLiteral("agent-queue-edit-field"));
    dialog->field()->setPlainText(QStringLiteral("  new text \n"));
    dialog->findChild<QPushButton*>(QStringLiteral("agent-queue-edit-save"))->click();
    EXPECT_EQ(dialog->result(), QStringLiteral("new text"));
    auto* cancelled = new AgentQueueEditDialog(QStringLiteral("old"), rig.theme.get());
    cancelled->setAttribute(Qt::WA_DontShowOnScreen);
    cancelled->show();
    cancelled->findChild<QPushButton*>(QStringLiteral("agent-queue-edit-cancel"))->click();
    // Cancelling leaves no value at all, which a caller can tell from an edit that was saved.
    EXPECT_FALSE(cancelled->result());
}

TEST(AgentQueuePanel, FirstLinesOfTurns) {
    // Text of nothing but spaces counts as no text, so the names of the files take its place.
    AgentQueuedTurn files = agentPanelTurn(QStringLiteral("q1"), QStringLiteral("   "));
    AgentOutgoing a;
    a.file.name = QStringLiteral("a.png");
    AgentOutgoing b;
    b.file.name = QStringLiteral("b.pdf");
    files.files->push_back(a);
    files.files->push_back(b);
    EXPECT_EQ(files.firstLine(), QStringLiteral("a.png, b.pdf"));
    // Blank lines at the start are skipped and the first line with words is trimmed, so the two
    // newlines and the indent disappear and "second" is left out.
    EXPECT_EQ(agentPanelTurn(QStringLiteral("q2"), QStringLiteral("\n\n  first words\nsecond")).firstLine(),
              QStringLiteral("first words"));
}

} // namespace
} // namespace tolm
