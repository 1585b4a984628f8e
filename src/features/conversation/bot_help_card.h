#pragma once
// "What can this bot do?": the bot's description with its picture, shown in
// an empty bot chat and on the bot start screen. The picture is fetched once
// per bot and picture flag; without it the card shows the text alone.
// Element keys: "bot-help", "bot-help-text", "bot-help-photo".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/telegram/bot_chat_store.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

class MessageListView;
class TelegramBotOps;

// Whether the bot has anything for the card.
bool botHasHelp(const TelegramBotInfo& bot);

class BotHelpCard : public QWidget {
    Q_OBJECT
public:
    // The bot's picture, or none; asked only when the bot says it has one.
    using PhotoLoader = std::function<QCoro::Task<std::optional<QByteArray>>(QString peer)>;

    BotHelpCard(TelegramBotInfo info, std::optional<QString> peer, PhotoLoader photo, QWidget* parent = nullptr);

    // Asks the picture again only when the peer or the picture flag changed.
    void setBot(TelegramBotInfo info, std::optional<QString> peer);
    const TelegramBotInfo& info() const { return info_; }
    bool hasPhoto() const { return !photo_.isNull(); }
    QString text() const;
    // Where the picture and the text go in a card of this width.
    QRectF photoRect(int width) const;
    QRectF textRect(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Measured in the look it is shown in, and again when its width changes.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    int textHeight(int width) const;

    TelegramBotInfo info_;
    std::optional<QString> peer_;
    PhotoLoader loader_;
    QImage photo_;
    // The picture's load; a new load drops the scope of the one before.
    std::unique_ptr<TaskScope> loads_ = std::make_unique<TaskScope>();
};

// The card of an open bot chat, handed to the message list for its empty
// history while the stored bot has a description or a picture.
class ConversationBotHelp {
public:
    struct Uses {
        BotChatsRef bots;
        GroupRef<TelegramBotOps> ops;  // the pictures, as the chat's account
    };

    ConversationBotHelp(Uses uses, MessageListView* list);
    ~ConversationBotHelp();

    void setChat(const ChatSummaryPtr& chat);
    BotHelpCard* card() const { return card_; }

private:
    void apply();

    Uses uses_;
    QPointer<MessageListView> list_;
    QPointer<BotHelpCard> card_;
    ChatSummaryPtr chat_;
    Subscription storeSub_;
};

// The photo loader over the chat service's bot group, as the account's.
BotHelpCard::PhotoLoader botPhotoLoader(GroupRef<TelegramBotOps> bots, std::optional<QString> account);

} // namespace tolm
