#pragma once
// The people a Telegram group or channel can invite: the partners of the
// user's Telegram direct chats of one login, narrowed by a search, and any
// Telegram username typed into the search.

#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;

// One person to invite. Equal when their refs are equal.
struct PickedPerson {
    TelegramPeerRef ref;            // the partner's Matrix id, or a typed username
    QString name;                   // the chat's title, or "@" and the username
    std::optional<QString> mxid;    // none for typed names
    std::optional<QString> avatar;  // mxc address

    bool operator==(const PickedPerson& other) const { return ref == other.ref; }
};

// The username a search names: 4 to 32 characters, a Latin letter first,
// then Latin letters, digits and "_", one leading "@" allowed (not part of
// it); compared as typed. None for anything else.
std::optional<QString> typedUsername(const QString& text);

// The partners of the Telegram direct chats of account (none: chats without
// a login), in list order, one per partner (its first chat), whose shown
// title holds the query (trimmed, in small letters, its first "@" dropped).
std::vector<PickedPerson> telegramPeople(const std::vector<ChatSummaryPtr>& chats, const AppLocalizations& l10n,
                                         const std::optional<QString>& account, const QString& query);

// Toggles person in picked (in picking order): a picked one goes, another is
// added while fewer than limit are picked; at the limit nothing changes.
void togglePicked(std::vector<PickedPerson>& picked, const PickedPerson& person, std::size_t limit);

// The most people one creation or addition invites.
inline constexpr std::size_t kMaxInvitees = 200;

} // namespace tolm
