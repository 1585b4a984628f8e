#pragma once
// The rooms that are Telegram portals, as the bridge routes need them: the
// room id and the user's Telegram login (the portal's receiver), and mirror
// calls that run without being waited on.

#include "data/matrix/part.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tolm::mx {
class Room;
}

namespace tolm::matrix_service {

struct TelegramPortal {
    QString roomId;
    std::optional<QString> login;  // none: the bridge's default login
};

// None for a room that is no Telegram portal (or is not known).
std::optional<TelegramPortal> telegramPortalOf(Core& core, const mx::Room& room);
std::optional<TelegramPortal> telegramPortalOf(Core& core, const mx::Client& client, const QString& chatId);

// Starts a call to the bridge without waiting; whatever it fails with is
// dropped, since a mirror never fails what the user did here.
void mirrorToTelegram(Core& core, std::function<QCoro::Task<void>()> call);

} // namespace tolm::matrix_service
