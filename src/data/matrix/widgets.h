#pragma once
// The rates bot's widget over ordinary Matrix events: its rates in a state
// event of the rates chat, a refresh request, and a history question whose
// answer the bot sends into the chat naming the question's event id.

#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/matrix/part.h"
#include "data/ops/widget_ops.h"

#include <QString>

#include <chrono>
#include <optional>

namespace tolm::matrix_service {

class Widgets final : public Part, public WidgetOps {
public:
    explicit Widgets(Core& shared, std::shared_ptr<mx::Client> client);
    ~Widgets();

    // None until the chat is known, then the bot's rates (none when another
    // account set them); a value is handed on only when it changed.
    FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString chatId) override;
    // Guarded for the chat; a chat the client does not have sends nothing.
    QCoro::Task<void> refreshRatesWidget(QString chatId) override;
    // Guarded for the chat. Unknown chat or unreadable answer: unknown; no
    // answer within answerWait: network.
    QCoro::Task<RateHistory> rateHistory(QString chatId, QString coin, RateRange range) override;

    static constexpr std::chrono::milliseconds answerWait{10000};

    struct Watch;

private:
    QCoro::Task<void> refresh(QString chatId);
    QCoro::Task<RateHistory> ask(QString chatId, QString coin, RateRange range);

    TaskScope tasks_;
};

} // namespace tolm::matrix_service
