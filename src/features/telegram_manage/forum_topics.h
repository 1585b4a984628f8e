#pragma once
// The topics of a Telegram forum: creating one by name (the new topic's
// room opens once the chat list has it, waiting no more than 10 s) and the
// menu on a topic that renames it or closes and reopens it. Closing a topic
// the server has closed already is no error.
// Element keys: "topic-menu", "topic-edit", "topic-close", "topic-reopen".

#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class ProviderContainer;
struct PromptOptions;

inline constexpr std::chrono::seconds kTopicRoomWait{10};
inline constexpr int kTopicNameLimit = 128;

// One entry of the topic menu.
struct TopicMenuEntry {
    QString key;
    QString text;
    bool operator==(const TopicMenuEntry&) const = default;
};
// The entries for a topic that is closed or open, in order.
std::vector<TopicMenuEntry> telegramTopicMenuEntries(bool closed, bool russian);

// How the routines ask the user; tests answer themselves.
struct TopicAsking {
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString, PromptOptions)> prompt;
    // The chosen key, none when dismissed; position in global coordinates.
    std::function<std::optional<QString>(QWidget*, const std::vector<TopicMenuEntry>&, QPoint)> menu;
};
// The dialogs and the pop-up menu of the app.
TopicAsking defaultTopicAsking();

QCoro::Task<void> createTelegramTopic(QWidget* context, ProviderContainer& container, QString chatId,
                                      TopicAsking asking = defaultTopicAsking());
QCoro::Task<void> showTelegramTopicMenu(QWidget* context, ProviderContainer& container, QPoint position,
                                        QString chatId, ChatSummaryPtr topic,
                                        TopicAsking asking = defaultTopicAsking());

} // namespace tolm
