#pragma once
// The user's view of the ways to the service: the entry in use with its
// latency, "Auto" or one entry to pick, and a check of all entries. The
// router behind it (entryRouterProvider) decides; the screen only asks.
// Element keys: "connection-screen", "connection-back", "entry-check",
// "entry-progress", "entry-now", "entry-" + "auto" or an entry id (the
// options), "entry-current" (the mark of the entry in use).

#include "base/feed.h"
#include "base/task_scope.h"
#include "vantor_net/entry_router.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tolm {

class AppLocalizations;
class ProviderContainer;

// The shown name of entry among entries (relays numbered by distinct address).
QString entryName(const AppLocalizations& l10n, const std::vector<ServerEntry>& entries, const ServerEntry& entry);
// The latency line of an entry: "not checked", "no answer" or "N ms".
QString entryLatencyText(const AppLocalizations& l10n, const EntryRouterState& state, const QString& entryId);

class ConnectionScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::shared_ptr<EntryRouter> router;  // the entries, their checks and the choice
    };
    explicit ConnectionScreen(Uses uses, QWidget* parent = nullptr);
    ~ConnectionScreen() override;

Q_SIGNALS:
    // The back arrow.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<EntryRouter> router_;
    QLabel* title_ = nullptr;
    QAbstractButton* check_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    bool checkScheduled_ = false;
    Subscription changed_;
    TaskScope tasks_;
};

// The screen's Uses from container.
ConnectionScreen::Uses connectionScreenUses(ProviderContainer& container);

} // namespace tolm
