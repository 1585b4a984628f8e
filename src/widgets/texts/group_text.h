#pragma once
// Short texts of bridged Telegram groups and channels, their members and
// polls, and the names of a chat's own alert settings.

#include "data/chat_alert.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_poll.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolm {

class AppLocalizations;

// "1 250 members, 3 online"; none without a positive member count.
std::optional<QString> telegramChatSubtitle(const AppLocalizations& l10n, const TelegramChatInfo& info);
// "12 345 members" or "12 345 subscribers".
QString telegramMembersCount(const AppLocalizations& l10n, std::int64_t count, bool channel);

struct MemberStatusLine {
    QString line;
    bool online = false;

    bool operator==(const MemberStatusLine&) const = default;
};
MemberStatusLine telegramMemberStatus(const AppLocalizations& l10n, const TelegramMember& member,
                                      const QDateTime& now);
// The custom rank, "owner" or "admin"; none for other members.
std::optional<QString> telegramRankLabel(const AppLocalizations& l10n, const TelegramMember& member);

// The poll bubble's footer ("No votes", "3 answers") and header.
QString pollTotalLabel(const AppLocalizations& l10n, const TelegramPoll& poll, std::int64_t total);
QString pollKindLabel(const AppLocalizations& l10n, const TelegramPoll& poll, bool closed);

QString chatSoundName(const AppLocalizations& l10n, const ChatSound& sound);
QString chatVibrationName(const AppLocalizations& l10n, ChatVibration vibration);
// The notification channel of a chat whose alert is not the standard one.
QString ownChannelName(const AppLocalizations& l10n, const ChatAlert& alert);

} // namespace tolm
