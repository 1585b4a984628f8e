#pragma once
// A bot offered at the top of the chat list's search: when the search text
// looks like a bot's user name, the name is looked up as a short link 400 ms
// after the last change, and a bot found is shown as one row that opens it.
// A bridge without the link routes switches these lookups off.
// Element key: "bot-found".

#include "base/clock.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_answers.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tolm {
class Avatar;
class MediaOps;
class SettingsRow;
class TelegramGroupOps;
} // namespace tolm

namespace tolm::chatlist {

class BotSearchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{400};

    struct Uses {
        GroupRef<TelegramGroupOps> groups;  // the link check
        GroupRef<MediaOps> media;           // the bot's picture
        std::shared_ptr<Clock> clock;
        // Holds "*" once the bridge proved to lack the link routes.
        Watched<std::set<QString>> manageOff;
        std::function<void(QString id)> switchOff;
        // Opens the bot as its link would: its chat, its start screen or the group picker.
        std::function<QCoro::Task<bool>(QWidget* from, TelegramLinkInfo info, std::optional<QString> account,
                                        QString link)>
            openBot;
    };

    explicit BotSearchRow(Uses uses, QWidget* parent = nullptr);
    ~BotSearchRow() override;

    // The bot user name a search text stands for: one leading "@" dropped, a
    // letter, then 4 to 31 letters, digits or "_".
    static std::optional<QString> nameOf(const QString& text);

    // A new text or account forgets the found bot and waits again.
    void setSearch(const QString& text, std::optional<QString> account);
    const std::optional<TelegramLinkInfo>& found() const { return found_; }
    const QString& foundLink() const { return link_; }
    bool waiting() const { return timer_ && timer_->isActive(); }
    SettingsRow* row() const { return row_; }
    void tap();

    // Told when a bot was found and the row shows, for the screen to place it.
    std::function<void()> onShownChange;

private:
    void arm();
    QCoro::Task<void> ask(QString name, int generation);
    void showFound();

    Uses uses_;
    QString text_;
    std::optional<QString> account_;
    bool set_ = false;
    int generation_ = 0;
    std::unique_ptr<TimerHandle> timer_;
    std::optional<TelegramLinkInfo> found_;
    QString link_;
    SettingsRow* row_ = nullptr;
    Avatar* avatar_ = nullptr;
    TaskScope opens_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm::chatlist
