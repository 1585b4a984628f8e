#pragma once
// The names the user gave people; none removes the name.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>

namespace tolm {

#define TOLM_CONTACT_OPS(OP) \
    OP(fails, setContactName, (QString userId, std::optional<ContactName> name), QCoro::Task<void>) \
    OP(empty, watchContactNames, (), FeedPtr<std::map<QString, ContactName>>) \
    /* Asks the bridge for every Telegram account's contacts when the */ \
    /* accounts changed or the last answer is 10 minutes old; failures are */ \
    /* swallowed. */ \
    OP(empty, refreshTelegramContacts, (), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Contact, TOLM_CONTACT_OPS)

} // namespace tolm
