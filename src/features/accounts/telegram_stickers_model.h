#pragma once
// What the "Stickers from Telegram" page knows and does, apart from its
// widgets: loading the sticker sets of every linked Telegram account (one
// call per account, one after another; with fewer than two accounts one
// call for the bridge's default account), the sets ticked to be added, the
// sets already in the app's sticker panel (on and locked), and the import
// run that adds the ticked sets one at a time. Every step runs in the
// model's task scope: leaving the page stops a load or a run after the call
// in flight.

#include "base/task_scope.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_sticker_sets.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class AppLocalizations;
class NetworkLoginOps;
class StickerPanelSource;

class TelegramStickersModel {
public:
    struct Uses {
        GroupRef<NetworkLoginOps> logins;
        std::shared_ptr<BridgeController> controller;
        std::shared_ptr<StickerPanelSource> source;
    };

    enum class Body { loading, failed, loaded };

    // Starts the load.
    explicit TelegramStickersModel(Uses uses);
    ~TelegramStickersModel();
    TelegramStickersModel(const TelegramStickersModel&) = delete;
    TelegramStickersModel& operator=(const TelegramStickersModel&) = delete;

    // Told after every change of what the page shows.
    std::function<void()> onChanged;

    Body body() const;
    const std::optional<ChatError>& error() const { return error_; }
    // The offered sets (empty while loading).
    const std::vector<TelegramStickerSet>& choices() const { return choices_; }
    int emojiSets() const { return emojiSets_; }

    bool inPanel(const QString& name) const { return inPanel_.count(name) > 0; }
    bool favourite(const QString& name) const { return favorites_.count(name) > 0; }
    // The row's switch: on when ticked or already in the panel.
    bool on(const QString& name) const { return selected_.count(name) > 0 || inPanel(name); }
    // No change possible: during a run, and for a set already in the panel.
    bool locked(const QString& name) const { return busy_ || inPanel(name); }
    void setTicked(const QString& name, bool ticked);
    // The ticked sets not yet in the panel, in list order.
    std::vector<QString> toAdd() const;
    // " · "-joined: the sticker count (when above 0), then "already in the
    // panel" or "favourite".
    QString subtitle(const AppLocalizations& l10n, const TelegramStickerSet& set) const;

    bool busy() const { return busy_; }
    bool done() const { return done_; }
    int added() const { return added_; }
    int failed() const { return failed_; }
    int total() const { return total_; }
    // Whether the button starts a run now.
    bool canInstall() const { return !busy_ && !toAdd().empty(); }
    void install();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> run(std::vector<QString> names);
    void changed();

    Uses uses_;
    bool loaded_ = false;
    std::vector<TelegramStickerSet> choices_;
    int emojiSets_ = 0;
    std::set<QString> favorites_;
    std::optional<ChatError> error_;
    std::set<QString> selected_;
    std::set<QString> inPanel_;
    bool busy_ = false;
    bool done_ = false;
    int added_ = 0;
    int failed_ = 0;
    int total_ = 0;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
