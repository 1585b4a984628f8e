#pragma once
// What lands on the pasteboard when messages are copied: the drawn text of a
// message (custom emoji by alt text, disguised web links with their address),
// ranges of it, and the transcript of several selected messages.

#include "content/message_html.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolm {

std::vector<TextRun> messageRuns(const QString& body, const std::optional<QString>& richText, LinkRules rules);
QString drawnText(const std::vector<TextBlock>& blocks);
QString copiedText(const std::vector<TextBlock>& blocks, int start = 0, std::optional<int> end = std::nullopt,
                   bool expand = true);
QString messageCopyText(const QString& body, const std::optional<QString>& richText, LinkRules rules);
// The words a formatted body shows, without its markup (custom emoji by alt
// text, links as shown); the body when there is no formatted one.
QString formattedPlainText(const QString& body, const std::optional<QString>& richText);
// One line of no more than 64 units before the ellipsis.
QString copyReplyPreview(const QString& text);

struct CopiedMessage {
    QString time;
    QString sender;
    QString text;
    std::optional<QString> reply;      // "in reply to <name>"
    std::optional<QString> replyLine;  // the quoted line of the reply
    std::optional<QString> forward;    // "Forwarded from <name>"
    bool operator==(const CopiedMessage&) const = default;
};

QString selectedMessagesText(const std::vector<CopiedMessage>& items);

// One line of a Telegram quote: white space with a line break folded.
QString foldedLineBreaks(const QString& text);

} // namespace tolm
