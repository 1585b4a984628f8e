#pragma once
// Bots in Telegram chats through the Telegram bridge's bot routes
// (data/bridges/telegram_bot_routes.h) and its pictures of bots
// (data/bridges/telegram_bot_files.h, kept under the cache folder). A
// chat-scoped request goes as the chat's own Telegram login. Each runs
// inside the service's guard and ends quietly with the part.

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/telegram_bot_ops.h"

#include <memory>
#include <utility>

namespace tolm {
class TelegramBotFiles;
}

namespace tolm::matrix_service {

class TelegramBotChats final : public Part, public TelegramBotOps {
public:
    TelegramBotChats(Core& shared, std::shared_ptr<mx::Client> client);
    ~TelegramBotChats() override;

    QCoro::Task<BotCallbackAnswer> telegramBotCallback(QString chatId, QString eventId, TelegramButton key) override;
    QCoro::Task<BotUrlAuth> telegramBotUrlAuth(QString chatId, QString eventId, TelegramButton key,
                                               std::optional<bool> confirm, std::optional<bool> write) override;
    QCoro::Task<std::optional<QString>> telegramBotPlainUrl(QString chatId, QString eventId,
                                                            TelegramButton key) override;
    QCoro::Task<std::optional<std::vector<ChatBot>>> telegramCommands(QString chatId) override;
    QCoro::Task<InlineResults> telegramInlineQuery(QString chatId, QString bot, QString query,
                                                   std::optional<QString> offset) override;
    QCoro::Task<void> telegramInlineSend(QString chatId, QString queryId, QString resultId,
                                         std::optional<QString> replyTo) override;
    QCoro::Task<std::optional<QByteArray>> telegramInlineThumb(QString chatId, QString queryId,
                                                               QString resultId) override;
    QCoro::Task<std::optional<QByteArray>> telegramBotPhoto(QString peer, std::optional<QString> account) override;
    QCoro::Task<TelegramBotStart> telegramOpenBot(QString username, std::optional<QString> account) override;
    QCoro::Task<TelegramBotStart> telegramStartBot(std::optional<QString> account, std::optional<QString> param,
                                                   std::optional<QString> chatId,
                                                   std::optional<QString> username) override;
    QCoro::Task<void> telegramBlockBot(QString chatId) override;
    QCoro::Task<void> telegramShareContact(QString chatId) override;
    QCoro::Task<void> telegramCreatePoll(QString chatId, NewPoll poll, std::optional<QString> replyTo) override;

private:
    // The portal's room id and its login; telegramNoRoute for another chat.
    std::pair<QString, std::optional<QString>> portal(const QString& chatId) const;
    TelegramBotFiles& files();

    std::unique_ptr<TelegramBotFiles> files_;  // made when first asked
    TaskScope tasks_;                          // last: cancelled first
};

} // namespace tolm::matrix_service
