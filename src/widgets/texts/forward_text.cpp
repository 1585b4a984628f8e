/*
 * Builds the localized lines shown while messages are forwarded and after they are sent. Both
 * strip functions first reduce the messages to a few facts: the distinct senders, the kind they
 * share, or a one-line preview when there is a single message. Desktop puts the senders in the
 * title and the content in the text, while the phone puts the content in the title and the senders
 * in the text. The notice and the row status work from chats instead and share the saved-chat
 * test. Null entries in the lists are tolerated, but they still count towards the totals.
 */
#include "widgets/texts/forward_text.h"

#include "content/text_cut.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/chat_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace tolm {
namespace {

// Parallel lists with one entry per distinct sender, in order of first appearance. The same index
// means the same person in both, so a name must never be added to one list alone.
struct Senders {
    QStringList names;
    QStringList firstWords;
};

// Senders are told apart by id, not by name, so two people called Anna count as two. The name
// comes from the first message seen of each sender.
Senders sendersOf(const std::vector<ChatMessagePtr>& messages, const BridgeTable* bridges) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    Senders out;
    QStringList seen;
    for (const auto& m : messages) {
        if (!m || seen.contains(m->senderId)) continue;
        seen << m->senderId;
        const QString name = bridges ? personName(*bridges, m->senderId, m->senderName) : m->senderName;
        // Trimming comes first because a leading blank would make the first piece empty. " Anna
        // Bell" gives "Anna"; a name of blanks alone gives nothing and falls back to the name
        // itself below.
        const QString first = name.trimmed().split(blanks).value(0);
        out.names << name;
        out.firstWords << (first.isEmpty() ? name : first);
    }
    return out;
}

// Flattens one message to a single line for the strip.
QString onePreview(const AppLocalizations& l10n, const ChatMessage& m, const BridgeTable* bridges) {
    // Takes the blanks around a break along with it, so "Hi \n\n there" becomes "Hi there" with
    // one space.
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*\\n\\s*"));
    PreviewOptions options;
    options.mine = m.isMine;
    options.sender = m.senderName;
    // Points into m, so the options must not outlive the message; they are used only within this
    // call.
    options.service = m.service ? &*m.service : nullptr;
    options.bridges = bridges;
    QString text = messagePreview(l10n, m.kind, m.text, options);
    text.replace(lineBreaks, QStringLiteral(" "));
    return text.trimmed();
}

// The kind that all messages share. An empty list, a null entry or a single differing message
// gives none, which callers must handle.
std::optional<MessageKind> commonKind(const std::vector<ChatMessagePtr>& messages) {
    if (messages.empty() || !messages.front()) return std::nullopt;
    const MessageKind kind = messages.front()->kind;
    for (const auto& m : messages)
        if (!m || m->kind != kind) return std::nullopt;
    return kind;
}

bool isSavedChat(const ChatSummary& chat) { return chat.isSaved || chat.isTelegramSaved; }

} // namespace

QString forwardStripTitle(const AppLocalizations& l10n, const std::vector<ChatMessagePtr>& messages, bool desktop,
                          const BridgeTable* bridges) {
    const auto n = static_cast<std::int64_t>(messages.size());
    if (desktop) {
        const Senders senders = sendersOf(messages, bridges);
        // One sender is shown by full name, two by their first words, and more by the first one's
        // first word and the number of the rest: four senders give one name and 3 others. Without
        // senders the title is empty.
        if (senders.names.size() <= 1) return senders.names.value(0);
        if (senders.names.size() == 2)
            return l10n.textWith("forwardStripTwoSenders",
                                 {{"first", senders.firstWords[0]}, {"second", senders.firstWords[1]}});
        return l10n.forwardNameAndOthers(senders.firstWords[0], senders.names.size() - 1);
    }
    // Mixed kinds are treated as text and so reach the default wording: two photos and a video
    // read as 3 messages.
    switch (commonKind(messages).value_or(MessageKind::text)) {
    case MessageKind::image: return l10n.plural("forwardStripPhotos", n);
    case MessageKind::video: return l10n.plural("forwardStripVideos", n);
    case MessageKind::audio: return l10n.forwardStripMusic(n);
    case MessageKind::voice: return l10n.forwardStripVoices(n);
    case MessageKind::roundVideo: return l10n.forwardStripRounds(n);
    case MessageKind::sticker: return l10n.forwardStripStickers(n);
    case MessageKind::location: return l10n.forwardStripLocations(n);
    // A single GIF has its own word; several are counted as files.
    case MessageKind::gif:
        if (n == 1) return l10n.text("previewGif");
        return l10n.forwardStripFiles(n);
    case MessageKind::file: return l10n.forwardStripFiles(n);
    default: return l10n.forwardStripMessages(n);
    }
}

QString forwardStripText(const AppLocalizations& l10n, const std::vector<ChatMessagePtr>& messages, bool desktop,
                         const BridgeTable* bridges) {
    const auto n = static_cast<std::int64_t>(messages.size());
    if (desktop) {
        // The size test must stay first, since front() on an empty list is undefined.
        if (n == 1 && messages.front()) return onePreview(l10n, *messages.front(), bridges);
        return l10n.forwardedMessagesCount(n);
    }
    const Senders senders = sendersOf(messages, bridges);
    if (n == 1 && messages.front()) {
        const ChatMessage& m = *messages.front();
        // Only a text or other message with words is quoted, behind its sender's name. A lone
        // photo, for example, goes on to the "from" line below, because the phone's title already
        // says what it is.
        if ((m.kind == MessageKind::text || m.kind == MessageKind::other) && !m.text.isEmpty())
            return senders.names.value(0) + QStringLiteral(": ") + cutText(onePreview(l10n, m, bridges), 150);
    }
    // With three or more senders the plural counts those not named: five senders give one name and
    // 4 others.
    QString who;
    if (senders.names.size() <= 1) who = senders.names.value(0);
    else if (senders.names.size() == 2) who = senders.firstWords[0] + QStringLiteral(", ") + senders.firstWords[1];
    else who = l10n.plural("forwardStripFromOthers", senders.names.size() - 1, {{"name", senders.firstWords[0]}});
    return l10n.textWith("forwardStripFrom", {{"senders", who}});
}

QString forwardedNotice(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                        std::int64_t messageCount, bool desktop) {
    // One chat: only the forms one and other, by the table's own plural rule.
    const bool one = pluralCategory(l10n.language(), messageCount) == PluralCategory::one;
    if (chats.size() == 1 && chats.front()) {
        const ChatSummary& chat = *chats.front();
        if (isSavedChat(chat)) return l10n.text(one ? "forwardedOneToSaved" : "forwardedManyToSaved");
        const QString title = chatTitle(l10n, chat);
        const char* key = one ? "forwardedOneToChat" : "forwardedManyToChat";
        // The phone words a person and a group differently; desktop keeps the one chat form for
        // both.
        if (!desktop && chat.isDirect) key = one ? "forwardedOneToPerson" : "forwardedManyToPerson";
        else if (!desktop) key = one ? "forwardedOneToGroup" : "forwardedManyToGroup";
        return l10n.textWith(key, {{"title", title}});
    }
    const auto count = static_cast<std::int64_t>(chats.size());
    // Naming two chats needs both titles, so a null among them falls through to the counted forms,
    // where it is still part of the count.
    if (desktop && chats.size() == 2 && chats[0] && chats[1])
        return l10n.forwardedToTwoChats(messageCount, chatTitle(l10n, *chats[0]), chatTitle(l10n, *chats[1]));
    if (messageCount == 1) return l10n.forwardedOneToChats(count);
    return l10n.forwardedSeveralToChats(count);
}

// The first matching test decides, so a saved, agent or official chat gets its own words even if
// it is also direct or has members. Only the presence line can set online.
ForwardRowStatus forwardRowStatus(const AppLocalizations& l10n, const ChatSummary& chat, const QDateTime& now,
                                  const std::optional<UserPresence>& presence, const ServiceAccountIds& ids) {
    if (isSavedChat(chat)) return {l10n.text("forwardRowSaved"), false};
    if (chat.isAgent(ids)) return {l10n.text("forwardRowAgent"), false};
    if (chat.isOfficial(ids)) return {l10n.text("forwardRowOfficial"), false};
    if (chat.isDirect) {
        if (chat.network == ChatNetwork::vantor) {
            const PresenceLine line = presenceText(l10n, presence, now);
            // Without a presence line, or on another network, a direct chat falls back to
            // "recently" and is not shown as online.
            if (line.line) return {*line.line, line.online};
        }
        return {l10n.text("lastSeenRecently"), false};
    }
    // A count of zero is not shown; such a chat gets the general group words, as does a group of
    // another network.
    if (chat.network == ChatNetwork::vantor && chat.memberCount > 0)
        return {chat.isBroadcast ? l10n.tgmSubscribersCount(chat.memberCount) : l10n.members(chat.memberCount), false};
    return {l10n.text("forwardRowGroup"), false};
}

} // namespace tolm
