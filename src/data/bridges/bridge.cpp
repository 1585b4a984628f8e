#include "data/bridges/bridge.h"


namespace tolm {
namespace {

// The deployment's bridges. Bots and ghosts live on the home server itself.
struct Row {
    ChatNetwork network;
    const char* label;
    const char* botLocalpart;
    const char* stateKey;
    const char* protocol;
    const char* ghostPrefix;
    const char* ghostId;
};

constexpr Row kRows[3] = {
    // Telegram ghosts are users (digits) and channels ("channel-" + digits).
    {ChatNetwork::telegram, "Telegram", "telegrambot", "telegram", "telegram", "@telegram=_",
     "(?:channel-)?[0-9]{1,20}"},
    // WhatsApp ghosts are phone numbers or hidden ("lid-") ids.
    {ChatNetwork::whatsapp, "WhatsApp", "whatsappbot", "whatsapp", "whatsapp", "@whatsapp=_",
     "(?:lid-)?[0-9]{1,20}"},
    {ChatNetwork::instagram, "Instagram", "instagrambot", "instagram", "instagram",
     "@instagram=_", "[0-9]{1,24}"},
};

} // namespace

bool Bridge::isGhost(const QString& userId) const {
    if (serverName.isEmpty()) return false;
    const qsizetype suffix = serverName.size() + 1;
    if (userId.size() <= ghostPrefix.size() + suffix) return false;
    if (!userId.startsWith(ghostPrefix)) return false;
    if (!userId.endsWith(serverName) || userId[userId.size() - suffix] != QLatin1Char(':'))
        return false;
    const QStringView middle =
        QStringView(userId).mid(ghostPrefix.size(), userId.size() - ghostPrefix.size() - suffix);
    return ghostId.match(middle.toString()).hasMatch();
}

QString Bridge::ghostOf(const QString& loginId) const {
    return ghostPrefix + loginId + QLatin1Char(':') + serverName;
}

BridgeTable::BridgeTable(const QString& serverName) : serverName_(serverName) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = kRows[i];
        Bridge& b = rows_[i];
        b.network = r.network;
        b.label = QString::fromLatin1(r.label);
        b.botUserId = QLatin1Char('@') + QLatin1String(r.botLocalpart) + QLatin1Char(':') + serverName;
        b.stateKey = QString::fromLatin1(r.stateKey);
        b.protocol = QString::fromLatin1(r.protocol);
        b.ghostPrefix = QString::fromLatin1(r.ghostPrefix);
        b.ghostId = QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(r.ghostId)));
        b.serverName = serverName;
    }
}

std::optional<Bridge> BridgeTable::of(ChatNetwork network) const {
    for (const Bridge& b : rows_)
        if (b.network == network) return b;
    return std::nullopt;
}

std::optional<Bridge> BridgeTable::ofBot(const QString& userId) const {
    if (serverName_.isEmpty()) return std::nullopt;
    for (const Bridge& b : rows_)
        if (b.botUserId == userId) return b;
    return std::nullopt;
}

std::optional<Bridge> BridgeTable::ofGhost(const QString& userId) const {
    for (const Bridge& b : rows_)
        if (b.isGhost(userId)) return b;
    return std::nullopt;
}

} // namespace tolm
