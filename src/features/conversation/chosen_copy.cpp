/*
 * Builds the clipboard text for one message or for a selection. For a selection, the desktop path
 * turns each message into a CopiedMessage through copiedOf and lets selectedMessagesText join
 * them, while the phone path joins plain text blocks itself. Chosen messages without copyable text
 * are dropped before the paths part, so neither writes an empty entry.
 */
#include "features/conversation/chosen_copy.h"

#include "features/conversation/message_actions.h"
#include "l10n/app_localizations.h"

#include <QLocale>
#include <QStringList>

namespace tolm {

namespace {

// An empty sender name is read as the user's own message.
QString senderOf(const ChatMessage& m, const AppLocalizations& l10n) {
    return m.senderName.isEmpty() ? l10n.text("previewSenderYou") : m.senderName;
}

} // namespace

CopiedMessage copiedOf(const ChatMessage& message, const AppLocalizations& l10n, bool hasBots) {
    CopiedMessage out;
    out.time = QLocale(l10n.localeName()).toString(message.time, l10n.text("msgCopyTimeFormat"));
    out.sender = senderOf(message, l10n);
    out.text = messageCopyText(message.text, message.html, LinkRules{true, hasBots});
    if (message.replyTo) {
        const ReplyPreview& reply = *message.replyTo;
        if (!reply.senderName.isEmpty()) out.reply = l10n.text("copiedInReplyTo") + reply.senderName;
        // A quote wins over the preview of the whole replied message; one of only spaces counts as
        // no quote.
        if (reply.quote && !reply.quote->text.trimmed().isEmpty()) out.replyLine = foldedLineBreaks(reply.quote->text);
        else out.replyLine = copyReplyPreview(reply.text);
    }
    if (message.forwardedFrom) out.forward = l10n.text("copiedForwardedFrom") + QLatin1Char(' ') + message.forwardedFrom->name;
    return out;
}

QString messageCopyOf(const ChatMessage& pressed, const std::vector<ChatMessagePtr>& album, bool desktop,
                      bool hasBots) {
    std::vector<const ChatMessage*> captioned;
    for (const auto& m : album)
        if (m && !m->text.isEmpty()) captioned.push_back(m.get());
    if (album.empty() && !pressed.text.isEmpty()) captioned.push_back(&pressed);
    // Three photos with one caption copy that caption whichever was pressed; with no caption or
    // with two, the pressed message's own text is used, which may be empty.
    if (captioned.size() != 1) return pressed.text;
    const ChatMessage& m = *captioned.front();
    return desktop ? messageCopyText(m.text, m.html, LinkRules{true, hasBots}) : m.text;
}

QString chosenCopyText(const std::vector<ChatMessagePtr>& chosen, const AppLocalizations& l10n, bool desktop,
                       bool hasBots) {
    std::vector<ChatMessagePtr> withText;
    for (const auto& m : chosen)
        if (m && !m->text.isEmpty() && hasCopyableText(*m)) withText.push_back(m);
    if (withText.empty()) return {};
    if (desktop) {
        std::vector<CopiedMessage> items;
        for (const auto& m : withText) items.push_back(copiedOf(*m, l10n, hasBots));
        return selectedMessagesText(items);
    }
    // A lone message needs no sender line. The count is taken after filtering, so two chosen
    // messages, one of them without text, also end here.
    if (withText.size() == 1) return withText.front()->text;
    QStringList blocks;
    for (const auto& m : withText) {
        const QString sender = m->isMine ? l10n.text("previewSenderYou") : senderOf(*m, l10n);
        blocks << sender + QStringLiteral(", [") + QLocale().toString(m->time, QStringLiteral("dd.MM.yyyy HH:mm")) +
                      QStringLiteral("]\n") + m->text;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace tolm
