#pragma once
// Joining a chat by a tapped link. A Telegram link (a public name, an invite,
// a bot start link) is checked with the bridge instead of leaving the app: a
// listed chat opens at once, a group or channel not joined yet shows the join
// sheet, whose button joins (or asks to join) and then looks for the new
// room in the chat list every 2 s for up to 10 s. The same sheet, given its
// own join action, serves the own groups' invite links. A link none of the
// in-app openers takes is left to the caller, which opens it outside.
// Element keys: "tg-join-sheet", "tg-join-title", "tg-join-kind",
// "tg-join-about", "tg-join", "tg-join-progress", "tg-join-request-info",
// "tg-join-error".

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_answers.h"
#include "features/telegram_manage/run_manage.h"
#include "widgets/accent_button.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tolm {

class AppLocalizations;
class ChatListOps;
class Clock;
class MediaOps;
class ProviderContainer;
class TelegramGroupOps;

// How a join sheet ended.
struct JoinOutcome {
    enum class Kind { opened, requested, later };
    Kind kind = Kind::later;
    QString room;  // the joined room (opened only)

    bool operator==(const JoinOutcome&) const = default;
    static JoinOutcome opened(QString room) { return {Kind::opened, std::move(room)}; }
    static JoinOutcome requested() { return {Kind::requested, {}}; }
    static JoinOutcome later() { return {Kind::later, {}}; }
};

using JoinAction = std::function<QCoro::Task<JoinOutcome>()>;

// The Telegram join, step by step: join, then look for the room every step
// until limit has passed; the link is asked about again only while neither
// a room nor a Telegram chat id is known.
struct TelegramJoinFlow {
    std::function<QCoro::Task<TelegramJoin>()> join;
    std::function<QCoro::Task<std::optional<TelegramLinkInfo>>()> check;
    std::function<bool(const QString& room)> hasRoom;
    std::function<std::optional<QString>(const QString& telegramChat)> roomOf;
    std::chrono::milliseconds step{2000};
    std::chrono::milliseconds limit{10000};
    std::shared_ptr<Clock> clock;

    // A ChatException of join passes on; one of check changes nothing.
    QCoro::Task<JoinOutcome> run() const;
};

// The flow of a link joined through the Telegram groups, looking at the chat list.
TelegramJoinFlow telegramJoinFlowOf(GroupRef<TelegramGroupOps> telegramGroups, GroupRef<ChatListOps> chatList,
                                    std::shared_ptr<Clock> clock, QString link, std::optional<QString> account);

// The text of the kind line: "private group, 3 members" and its kin.
QString joinKindLine(const AppLocalizations& l10n, const TelegramLinkInfo& info, bool isPublic);

// The sheet of a chat not joined yet. onJoin replaces the Telegram flow;
// isPublic absent: public unless the link holds "/+". A failed join shows
// its text under the button, which may be pressed again; a bridge without
// the routes switches joining by link off and closes the sheet.
class TelegramJoinSheet : public QDialog {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<MediaOps> media;  // the chat's picture
        // The Telegram flow's join and its look for the new room.
        GroupRef<TelegramGroupOps> telegramGroups;
        GroupRef<ChatListOps> chatList;
        std::shared_ptr<Clock> clock;
        // Where a bridge without the routes switches joining by link off.
        ManageUses manage;
    };

    TelegramJoinSheet(Uses uses, QString link, TelegramLinkInfo info,
                      std::optional<QString> account, JoinAction onJoin = {}, std::optional<bool> isPublic = {},
                      QWidget* parent = nullptr);
    ~TelegramJoinSheet() override;

    void join();
    // How it ended; none while open, when dismissed or closed without routes.
    const std::optional<JoinOutcome>& outcome() const { return outcome_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    AccentButton* button() const { return button_; }
    QLabel* errorLabel() const { return errorLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> joining();
    void showState();

    Uses uses_;
    QString link_;
    TelegramLinkInfo info_;
    std::optional<QString> account_;
    JoinAction onJoin_;
    bool channel_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<JoinOutcome> outcome_;
    AccentButton* button_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    TaskScope tasks_;
};

// The sheet's uses as the container holds them.
TelegramJoinSheet::Uses telegramJoinSheetUses(ProviderContainer& container);

// Whether the address has the form of a Telegram link this app opens itself.
bool isTelegramLink(const QUrl& url);

// Resolves a tapped Telegram link through the bridge: true when handled
// here (opened, shown, or an error shown), false when the caller should
// open it itself. account: the Telegram login the tap came through.
QCoro::Task<bool> openTelegramLink(QWidget* context, ProviderContainer& container, QUrl url,
                                   std::optional<QString> account = std::nullopt);

// A checked link to a bot (or a bot found by its name): a startgroup link
// goes to the group picker, a bot with a listed chat opens that chat (its
// start parameter waiting for START), any other its start screen.
// account: the Telegram login to act as; link: the link that was checked.
// False when nothing here could show it (no start screen is bound).
QCoro::Task<bool> openTelegramBot(QWidget* context, ProviderContainer& container, TelegramLinkInfo info,
                                  std::optional<QString> account, QString link);

// A tapped link inside the app first: an own group's invite link, then a
// Telegram link; false when neither took it and it should open outside.
QCoro::Task<bool> openLinkInApp(QWidget* context, ProviderContainer& container, QUrl url,
                                std::optional<QString> account = std::nullopt);

} // namespace tolm
