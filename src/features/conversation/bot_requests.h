#pragma once
// What a bot key asks of the Telegram bridge and, on the way, of the user:
// the login address of a login key (with the question whether to log in to
// the bot's site as the own Telegram account), the reply-keyboard keys that
// are not plain text (a contact or a poll request; the rest only Telegram
// serves), and sharing the own phone number with the bot. The own identity
// goes to a site only after the user agreed, and only through the bridge,
// which names the site for that key; the phone goes only after the user
// confirmed. A bot's address opens only when it is http(s) with a host or
// a Telegram app link.
// Element keys: "bot-login-dialog", "bot-login-as", "bot-login-write",
// "bot-login-open", "bot-share-contact" (the share question's action),
// "open-link" (the link question's action).

#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/telegram/telegram_bot_answers.h"
#include "data/telegram_bots.h"
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class LinkOpener;

// What the login question answered.
struct UrlAuthChoice {
    bool login = true;
    bool write = false;  // false whenever the bot did not ask to write

    bool operator==(const UrlAuthChoice&) const = default;
};

// A check row whose label wraps: a tap anywhere on it flips its box.
class BotCheckRow : public QAbstractButton {
    Q_OBJECT
public:
    BotCheckRow(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect boxRect() const;
    QRect textRect(int width) const;
};

// Whether to log in to the bot's site as name, and whether the bot may write.
class UrlAuthDialog : public ThemedDialog {
    Q_OBJECT
public:
    UrlAuthDialog(BotUrlAsk ask, const QString& name, QWidget* parent = nullptr);
    // Set once "Open" was pressed.
    const std::optional<UrlAuthChoice>& choice() const { return choice_; }
    BotCheckRow* loginRow() const { return login_; }
    BotCheckRow* writeRow() const { return write_; }  // none when writing was not asked

private:
    void loginFlipped(bool on);

    BotUrlAsk ask_;
    BotCheckRow* login_ = nullptr;
    BotCheckRow* write_ = nullptr;
    std::optional<UrlAuthChoice> choice_;
};

QCoro::Task<std::optional<UrlAuthChoice>> askUrlAuth(QWidget* parent, BotUrlAsk ask, QString name);
// The share question; phone: the number that would go, when known.
QCoro::Task<bool> askShareContact(QWidget* parent, std::optional<QString> phone);
// The question before a bot's address opens.
QCoro::Task<bool> askOpenBotLink(QWidget* parent, QString address);

// A phone as shown: with "+" in front unless it has one.
QString shownBotPhone(const QString& phone);

class BotRequests {
public:
    // What it asks the user; each none: the app's own dialog.
    struct Questions {
        std::function<QCoro::Task<bool>(QString address)> openLink;
        std::function<QCoro::Task<std::optional<UrlAuthChoice>>(BotUrlAsk ask, QString name)> urlAuth;
        std::function<QCoro::Task<bool>(std::optional<QString> phone)> shareContact;
        std::function<QCoro::Task<bool>(QWidget* parent)> telegramOnly;
    };
    struct Uses {
        GroupRef<TelegramBotOps> bots;
        // The own login's name and phone, from the bridge's status.
        GroupRef<TelegramGroupOps> telegram;
        std::shared_ptr<LinkOpener> linkOpener;
        // The user name of a bot chat's stored bot info; none: not known.
        std::function<std::optional<QString>(const QString& chatId)> botUsername;
        Questions questions;
    };

    // context: the screen the questions and snacks stand over.
    BotRequests(Uses uses, QWidget* context);

    // A login key: true when dealt with here (opened, declined, failed with
    // a message, or the key is gone), false when only Telegram serves it.
    QCoro::Task<bool> pressLoginButton(ChatSummaryPtr chat, ChatMessagePtr message, TelegramButton key);
    // A reply-keyboard key that is not plain text; onPoll: the new-poll
    // screen of the chat (none: a poll request goes to Telegram).
    QCoro::Task<void> pressBotKey(ChatSummaryPtr chat, TelegramButton key, std::function<void()> onPoll = {});
    // The own phone number to the chat's bot, after the user confirmed.
    QCoro::Task<void> shareBotContact(ChatSummaryPtr chat);
    // A bot's address, after the question.
    QCoro::Task<void> openBotLink(QString address);
    // The sheet for what only Telegram serves, then address.
    QCoro::Task<void> telegramOnly(QUrl address);
    // The chat's bot in Telegram.
    QUrl telegramPage(const ChatSummary& chat) const;

private:
    // The chat's own Telegram login as the bridge lists it; none when unknown.
    QCoro::Task<std::optional<BridgeLogin>> ownLogin(ChatSummaryPtr chat);
    // Straight to the opener (the user already agreed); a refused address
    // is told, one of another scheme is not opened at all.
    void openAgreed(const QString& address);

    Uses uses_;
    QPointer<QWidget> context_;
    TaskScope tasks_;
};

} // namespace tolm
