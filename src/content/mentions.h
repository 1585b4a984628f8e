#pragma once
// Mentions in composed text: the values, where known mentions stand in a
// text, the query typed after "@", the people offered for it, @usernames
// typed by hand, and the in-app link of an @username in received text.

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tolm {

struct Mention {
    QString text;    // "@" + username, or a display name
    QString userId;  // Matrix user id, or "*" for the whole room
    bool operator==(const Mention&) const = default;
    QString toString() const { return QStringLiteral("Mention(") + text + QStringLiteral(", ") + userId + QLatin1Char(')'); }
};

struct MentionSpan {
    int start = 0;
    int end = 0;
    Mention mention;
    bool operator==(const MentionSpan&) const = default;
};

struct MentionQuery {
    int at = 0;
    QString query;
    bool operator==(const MentionQuery&) const = default;
    QString toString() const {
        return QStringLiteral("MentionQuery(") + QString::number(at) + QStringLiteral(", ") + query + QLatin1Char(')');
    }
};

struct MentionCandidate {
    QString userId;  // "*" for the whole room, "#bot:<name>" for an inline bot
    QString name;
    std::optional<QString> username;  // without "@"
    std::optional<QString> avatar;    // mxc address
    bool operator==(const MentionCandidate&) const = default;

    Mention mention() const {
        return {username ? QStringLiteral("@") + *username : name, userId};
    }
};

// One match of the @username pattern: an "@" at the start or after white
// space or "(", 1 to 32 ASCII letters, digits or "_", not followed by another.
struct UsernameMatch {
    int start = 0;  // offset of the "@"
    int end = 0;
    QString username;
};

// Every @username in the text, in order (a linear scan).
std::vector<UsernameMatch> usernamesInText(const QString& text);

std::vector<MentionSpan> mentionSpans(const QString& text, const std::vector<Mention>& mentions);
std::optional<MentionQuery> mentionQueryOf(const QString& text, int caret);
std::vector<MentionCandidate> mentionCandidates(const std::vector<MentionCandidate>& people,
                                                const QString& query,
                                                const std::optional<QString>& everyoneName = std::nullopt,
                                                const std::vector<MentionCandidate>& inlineBots = {},
                                                const std::vector<QString>& recent = {});
std::vector<Mention> typedMentions(const QString& text, bool allowRoom,
                                   const std::vector<MentionCandidate>& candidates);

// "vantor-mention:<username>": exists only inside rendered text.
QUrl usernameLink(const QString& username);
std::optional<QString> usernameOfLink(const QUrl& uri);

// A Unicode letter or number, "_" or "@" (the code point at / before a unit).
bool isMentionWordAt(const QString& text, int index);
bool isMentionWordBefore(const QString& text, int index);

} // namespace tolm
