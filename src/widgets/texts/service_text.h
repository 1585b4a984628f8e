#pragma once
// The shown text of a service line of a bridged or own group.

#include "data/telegram_service.h"

#include <QString>

namespace tolm {

class AppLocalizations;
class BridgeTable;

struct ServiceTextOptions {
    // The user sent the event, and the sender's shown name; both give way to
    // the service's own actor when it has one.
    bool mine = false;
    QString sender;
    // The chat-list form.
    bool shortForm = false;
    // Marks bridge ghosts whose names look like the maker's; none keeps names.
    const BridgeTable* bridges = nullptr;
};

// The English or Russian text of one service line, by its kind: joins,
// leaves, renames, pins, topics, boosts, polls, calls, video chats, view-once
// media and the notices that something can only be seen on the phone.
QString telegramServiceText(const AppLocalizations& l10n, const TelegramService& service,
                            const ServiceTextOptions& options = {});

} // namespace tolm
