/*
 * Turns chat, person, network and message data into the words shown for them. networkLabel is the
 * base for the suffixes and bridge notes, and messagePreview words one message by its kind.
 * lastMessageLine builds on messagePreview: it flattens the result to one line and works out the
 * sender and topic that go before it. Nothing is kept between calls except constant statics, which
 * are built on first use.
 */
#include "widgets/texts/chat_text.h"

#include "data/bridges/bridge.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/service_text.h"
#include "widgets/texts/time_format.h"

#include <QRegularExpression>
#include <QStringList>

namespace tolm {
namespace {

bool isLineKind(const LastMessage& last) { return last.service && last.service->isLine(); }

} // namespace

std::optional<QString> networkLabel(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::vantor: return std::nullopt;
    case ChatNetwork::telegram: return QStringLiteral("Telegram");
    case ChatNetwork::whatsapp:
    case ChatNetwork::instagram: {
        // Labels don't depend on the home server.
        static const BridgeTable labels{QString()};
        return labels.of(network)->label;
    }
    }
    return std::nullopt;
}

QString networkNameSuffix(const AppLocalizations&, ChatNetwork network, const QString& name) {
    const auto label = networkLabel(network);
    if (!label) return name;
    return name + QStringLiteral(" · ") + *label;
}

// The order decides: a saved chat or general topic gets its fixed name even if it has a title of
// its own. The network mark goes only on a bridged chat whose title passes looksLikeVantor, so
// other bridged titles stay as they are.
QString chatTitle(const AppLocalizations& l10n, const ChatSummary& summary) {
    if (summary.isSaved || summary.isTelegramSaved) return l10n.text("chatSavedMessages");
    if (summary.isGeneralTopic) return l10n.text("chatGeneralTopic");
    if (summary.title.isEmpty()) return l10n.text("chatUntitled");
    if (summary.network != ChatNetwork::vantor && looksLikeVantor(summary.title))
        return networkNameSuffix(l10n, summary.network, summary.title);
    return summary.title;
}

QString personName(const BridgeTable& bridges, const QString& userId, const QString& displayName) {
    // Both conditions are needed: an ordinary user with such a name, or a ghost with any other
    // name, is shown unchanged. The row's own label stands in when networkLabel has none.
    if (auto row = bridges.ofGhost(userId); row && looksLikeVantor(displayName))
        return displayName + QStringLiteral(" · ") + networkLabel(row->network).value_or(row->label);
    return displayName;
}

PresenceLine presenceText(const AppLocalizations& l10n, const std::optional<UserPresence>& presence,
                          const QDateTime& now) {
    if (!presence) return {};
    if (presence->online) return {l10n.text("presenceOnline"), true};
    // Someone offline without a last-seen time gets no line at all. The caller passes now, so the
    // same arguments are worded against the same moment.
    if (presence->lastSeen) return {lastSeenText(*presence->lastSeen, now, l10n), false};
    return {};
}

std::optional<QString> typingText(const AppLocalizations& l10n, const ChatSummary& summary) {
    if (summary.typing.empty()) return std::nullopt;
    // A direct chat needs no name, as only the other side can be typing; a group names one person
    // or joins several with commas.
    if (summary.isDirect) return l10n.text("typingDirect");
    if (summary.typing.size() == 1) return l10n.textWith("typingOne", {{"name", summary.typing.front()}});
    QStringList names;
    for (const QString& n : summary.typing) names << n;
    return l10n.textWith("typingSeveral", {{"names", names.join(QStringLiteral(", "))}});
}

std::optional<QString> bridgeLeaveGroupExplain(const AppLocalizations& l10n, ChatNetwork network) {
    if (network == ChatNetwork::vantor) return std::nullopt;
    if (network == ChatNetwork::telegram) return l10n.text("bridgeLeaveGroupTelegram");
    return l10n.textWith("bridgeLeaveGroup", {{"label", networkLabel(network).value_or(QString())}});
}

QString bridgeSendFailed(const AppLocalizations& l10n, std::optional<ChatNetwork> network) {
    // No network and the own network are worded like Telegram; the others bring their own label.
    if (!network || *network == ChatNetwork::vantor || *network == ChatNetwork::telegram)
        return l10n.textWith("bridgeSendFailed", {{"label", QStringLiteral("Telegram")}});
    return l10n.textWith("bridgeSendFailed", {{"label", networkLabel(*network).value_or(QString())}});
}

QString messagePreview(const AppLocalizations& l10n, MessageKind kind, const QString& body,
                       const PreviewOptions& options) {
    switch (kind) {
    case MessageKind::text: return body;
    case MessageKind::image: return l10n.text("previewPhoto");
    case MessageKind::file: return l10n.text("previewFile");
    case MessageKind::voice: return l10n.text("previewVoice");
    case MessageKind::audio: return l10n.text("previewMusic");
    // Shows its body when there is one, so lastMessageLine has to count this kind as a label only
    // when the text is empty.
    case MessageKind::other: return body.isEmpty() ? l10n.text("previewMessage") : body;
    case MessageKind::encrypted: return l10n.text("previewEncrypted");
    case MessageKind::sticker: {
        const QString emoji = body.trimmed();
        if (emoji.isEmpty()) return l10n.text("previewSticker");
        return l10n.textWith("previewStickerWithEmoji", {{"emoji", emoji}});
    }
    case MessageKind::gif: return l10n.text("previewGif");
    case MessageKind::video: return l10n.text("previewVideo");
    case MessageKind::roundVideo: return l10n.text("previewRoundVideo");
    case MessageKind::location: return l10n.text("previewLocation");
    case MessageKind::telegramService:
        // The service is borrowed through a pointer and only read during the call. Without it
        // there is nothing to word, and a general label takes its place.
        if (options.service)
            return telegramServiceText(l10n, *options.service,
                                       {options.mine, options.sender, options.shortForm, options.bridges});
        return l10n.text("previewUnsupportedTelegram");
    }
    return body;
}

LastMessageLine lastMessageLine(const AppLocalizations& l10n, const ChatSummary& summary) {
    if (!summary.lastMessage) return {};
    const LastMessage& last = *summary.lastMessage;
    PreviewOptions options;
    options.mine = last.isMine;
    options.sender = last.senderName;
    // Points into summary, which outlives the call below. options.bridges stays null, so names in
    // service lines are kept as given.
    options.service = last.service ? &*last.service : nullptr;
    options.shortForm = true;
    // Takes a run of line breaks together with the blanks around it, so "a \n\n  b" becomes "a b"
    // and not a string of spaces.
    static const QRegularExpression lineBreaks(QStringLiteral("[ \\t]*(?:\\r?\\n[ \\t]*)+"));
    QString line = messagePreview(l10n, last.kind, last.text, options);
    line.replace(lineBreaks, QStringLiteral(" "));
    LastMessageLine out;
    out.line = line.trimmed();
    out.isLabel = !(last.kind == MessageKind::text || (last.kind == MessageKind::other && !last.text.isEmpty()));

    QString sender;
    // Saved chats and service lines name no sender. An incoming message in a direct chat passes
    // all three branches and also stays without one.
    if (summary.isSaved || summary.isTelegramSaved || isLineKind(last)) {
        sender.clear();
    } else if (last.isMine) {
        sender = l10n.text("previewSenderYou");
    } else if (!summary.isDirect) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        // Only the first word is kept: "Anna Maria" gives "Anna". A blank name splits into one
        // empty word and so leads to no prefix.
        const QStringList words = last.senderName.trimmed().split(blanks);
        sender = words.isEmpty() ? QString() : words.front();
    }
    if (last.topic || last.inGeneralTopic) {
        // The general topic wins over a named one. "You" in it gives "You ▸ General: ", and with
        // no sender the topic stands alone before the colon.
        const QString topic = last.inGeneralTopic ? l10n.text("chatGeneralTopic") : last.topic.value_or(QString());
        sender = sender.isEmpty() ? topic : sender + QStringLiteral(" ▸ ") + topic;
    }
    if (!sender.isEmpty()) out.prefix = sender + QStringLiteral(": ");
    return out;
}

} // namespace tolm
