#pragma once
// The agent chat's queue of waiting questions, between the transcript and
// the composer: a title with the count and one row per turn, with Now,
// Edit, Remove and, after a failure, Retry. The panel only shows and
// reports; the chat screen carries every action out. Element keys
// "agent-queue", "agent-queue-title", "agent-queued-" + turn id and the
// row's parts ("agent-queued-going", "-failed", "-waiting", "-retry",
// "-now", "-edit", "-remove").

#include "data/agent_queue.h"
#include "widgets/dialogs.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace tolm {

class AppLocalizations;

enum class AgentQueuedState { waiting, going, failed };

AgentQueuedState agentQueuedState(const AgentQueuedTurn& turn, bool going);
// The row's status line; empty for a waiting turn.
QString agentQueuedStatus(const AppLocalizations& l10n, const AgentQueuedTurn& turn, bool going);

class AgentQueuedRow : public QWidget {
    Q_OBJECT
public:
    AgentQueuedRow(AgentQueuedTurn turn, bool going, QWidget* parent = nullptr);
    const AgentQueuedTurn& turn() const { return turn_; }
    AgentQueuedState state() const { return state_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void now();
    void edit();
    void remove();
    void retry();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentQueuedTurn turn_;
    AgentQueuedState state_;
    QString status_;
};

class AgentQueuePanel : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::function<void(const AgentQueuedTurn&)> onNow;
        std::function<void(const AgentQueuedTurn&)> onEdit;
        std::function<void(const AgentQueuedTurn&)> onRemove;
        std::function<void(const AgentQueuedTurn&)> onRetry;
    };
    explicit AgentQueuePanel(Uses uses, QWidget* parent = nullptr);

    // Rebuilt whenever the queue or the turn being sent now changes.
    void show(std::vector<AgentQueuedTurn> turns, std::optional<QString> sendNowId);
    const std::vector<AgentQueuedTurn>& turns() const { return turns_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Uses uses_;
    QVBoxLayout* column_;
    QLabel* title_;
    std::vector<AgentQueuedTurn> turns_;
    std::optional<QString> sendNowId_;
    std::vector<AgentQueuedRow*> rows_;
};

// "Queued message": the turn's text in a field of one to six lines.
class AgentQueueEditDialog : public ThemedDialog {
    Q_OBJECT
public:
    explicit AgentQueueEditDialog(const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return field_; }
    // The trimmed text once saved; none when cancelled.
    const std::optional<QString>& result() const { return result_; }

private:
    QPlainTextEdit* field_;
    std::optional<QString> result_;
};

// Opens the dialog over parent; none when it was dismissed.
QCoro::Task<std::optional<QString>> editQueuedText(QWidget* parent, QString text);

} // namespace tolm
