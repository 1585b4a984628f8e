#pragma once
// Entities found in plain text (web and e-mail addresses, @mentions,
// hashtags, bot commands), their in-app links, and the one web-address
// finder that the simple linkifier, the markdown marks and link previews
// share. Every scan here is linear in the text's length.

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tolm {

enum class TextEntityKind { url, email, mention, hashtag, botCommand };

struct FoundEntity {
    TextEntityKind kind = TextEntityKind::url;
    int start = 0;
    int end = 0;
    bool operator==(const FoundEntity&) const = default;
    QString toString() const;
};

std::vector<FoundEntity> findTextEntities(const QString& text, bool botCommands);
std::optional<QUrl> entityTarget(const FoundEntity& entity, const QString& text);

QUrl hashtagLink(const QString& text);
QUrl botCommandLink(const QString& text);
std::optional<QString> hashtagOfLink(const QUrl& link);
std::optional<QString> botCommandOfLink(const QUrl& link);

struct TextStretch {
    int start = 0;
    int end = 0;
    bool operator==(const TextStretch&) const = default;
};

// Every stretch that begins with "http://" or "https://" (and "www." when
// withWww), letter case ignored, running up to white space, "<", ">" or a
// double quote.
std::vector<TextStretch> webAddressStretches(const QString& text, bool withWww);

// The end of a web address once trailing punctuation is dropped: ". , ; : ! ?
// ' \" * »" always, and a closing ")", "]" or "}" when the address holds fewer
// of its opening bracket than of it (so balanced pairs keep their close).
int trimmedWebAddressEnd(const QString& text, int start, int end);

} // namespace tolm
