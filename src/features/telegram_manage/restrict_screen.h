#pragma once
// What one member of a supergroup or forum may do, and for how long: the
// member's own exceptions to the chat's default rights, lifted when they
// equal the defaults with no end; or the member banned. Sent on "Done"; the
// page closes once the chat service took it.
// Element keys: "restrict-screen", "restrict-save", "restrict-right-" + the
// right's wire key, "restrict-duration", "restrict-for-" + forever, day,
// week or month, "restrict-ban".

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/run_manage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class Clock;
class GroupedScaffold;
class PageRebuild;
class ProviderContainer;
class TelegramGroupOps;

// A copy with the right turned on or off; media, stickers, polls and links
// bring send along, and without send none of them stays.
TelegramMemberRights restrictWithRight(TelegramMemberRights rights, TelegramMemberRight right, bool on);
// The duration row's value: the picked period, else "Forever" without an
// end, else the whole days left (at least 1).
QString restrictDurationLabel(const AppLocalizations& l10n, std::optional<RestrictFor> picked,
                              const std::optional<QDateTime>& until, const QDateTime& now);

class TelegramRestrictScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Sends the member's rights.
        GroupRef<TelegramGroupOps> telegramGroups;
        // The periods' start; none: the system's time.
        std::shared_ptr<Clock> clock;
        ManageUses manage;
        // Bans the member after the question; true when done.
        std::function<QCoro::Task<bool>(QPointer<QWidget> from, QString chatId, TelegramChatInfo info,
                                        TelegramMember member)>
            ban;
    };

    TelegramRestrictScreen(Uses uses, QString chatId, TelegramChatInfo info, TelegramMember member,
                           QWidget* parent = nullptr);
    ~TelegramRestrictScreen() override;

    std::shared_ptr<bool> outcome() const { return outcome_; }
    const TelegramMemberRights& group() const { return group_; }
    const TelegramMemberRights& rights() const { return rights_; }
    const std::optional<QDateTime>& until() const { return until_; }
    bool busy() const { return busy_; }
    QString durationLabel() const;
    GroupedScaffold* scaffold() const { return scaffold_; }

    void setRight(TelegramMemberRight right, bool on);
    // A period chosen in the duration dialog (nothing is sent yet).
    void pick(RestrictFor period);
    void save();
    void ban();

    // Shows the duration choices; none when dismissed. The dialog by
    // default; tests answer themselves.
    std::function<QCoro::Task<std::optional<RestrictFor>>()> chooseDuration;

private:
    void rebuild();
    void setBusy(bool busy);
    void closeWith(bool changed);
    QCoro::Task<void> saving();
    QCoro::Task<void> banning();
    QCoro::Task<void> picking();
    QCoro::Task<std::optional<RestrictFor>> durationDialog();

    Uses uses_;
    QString chatId_;
    TelegramChatInfo info_;
    TelegramMember member_;
    TelegramMemberRights group_;
    TelegramMemberRights rights_;
    std::optional<QDateTime> until_;
    std::optional<RestrictFor> picked_;
    bool busy_ = false;
    std::shared_ptr<bool> outcome_ = std::make_shared<bool>(false);
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* save_ = nullptr;
    PageRebuild* rebuild_ = nullptr;
    TaskScope tasks_;
};

// The page's uses as the container holds them.
TelegramRestrictScreen::Uses telegramRestrictUses(ProviderContainer& container);

} // namespace tolm
