/*
 * Turns chat summaries and a search text into people to invite, and keeps a list of picks. The
 * functions hold no state between calls: candidates are built anew from the chats given, and picks
 * live in the caller's vector. Candidates from chats carry a Matrix id in their ref and no
 * username, which matters because picks are compared by ref.
 */
#include "features/telegram_manage/telegram_people.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/chat_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace tolm {

// Surrounding spaces are cut first: " @Anna_1 " gives "Anna_1", while "bob" has three characters
// and gives none.
std::optional<QString> typedUsername(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^@?([A-Za-z][A-Za-z0-9_]{3,31})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

std::vector<PickedPerson> telegramPeople(const std::vector<ChatSummaryPtr>& chats, const AppLocalizations& l10n,
                                         const std::optional<QString>& account, const QString& query) {
    QString q = query.trimmed().toLower();
    // "@ann" thus finds the title "Joanna".
    const qsizetype at = q.indexOf(QLatin1Char('@'));
    if (at >= 0) q.remove(at, 1);
    std::vector<PickedPerson> people;
    std::set<QString> partners;
    for (const ChatSummaryPtr& chat : chats) {
        if (!chat || chat->network != ChatNetwork::telegram || !chat->isDirect || chat->isSaved ||
            chat->isTelegramSaved || chat->receiver != account || !chat->partnerId)
            continue;
        // The first chat of a partner decides, also when its title does not match.
        if (!partners.insert(*chat->partnerId).second) continue;
        const QString title = chatTitle(l10n, *chat);
        if (!q.isEmpty() && !title.toLower().contains(q)) continue;
        people.push_back(PickedPerson{TelegramPeerRef{std::nullopt, *chat->partnerId, std::nullopt}, title,
                                      *chat->partnerId, chat->avatarUrl});
    }
    return people;
}

void togglePicked(std::vector<PickedPerson>& picked, const PickedPerson& person, std::size_t limit) {
    // Looking for the person before checking the limit lets a pick be removed from a full list.
    const auto it = std::find(picked.begin(), picked.end(), person);
    if (it != picked.end()) {
        picked.erase(it);
        return;
    }
    if (picked.size() < limit) picked.push_back(person);
}

} // namespace tolm
