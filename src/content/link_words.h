#pragma once
// Small link rules shared by taps, hovers and copying of message text.

#include "content/message_html.h"

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

namespace tolm {

// Each link of a message with the text shown for it (all its runs joined).
std::map<QString, QString> linkWords(const std::vector<TextRun>& runs);
// Whether a link's text is its own address (scheme, case and trailing "/"
// aside); an empty text never is.
bool linkShownAsItself(const QString& text, const QUrl& link);
// The Matrix user id of a permalink to a user, or none.
std::optional<QString> matrixToUser(const QUrl& link);

// What a Matrix permalink names: a person, or a room (by id or alias) and
// maybe one of its messages.
struct MatrixPermalink {
    enum class Kind { user, room };
    Kind kind = Kind::user;
    QString id;  // "@user:server", "!room:server" or "#alias:server"
    std::optional<QString> eventId;
    bool operator==(const MatrixPermalink&) const = default;
};

// The target of a link on the permalink host: "https://matrix.to/#/" and
// an id, then maybe "/" and an event id; routing parameters after "?" are
// dropped. None for any other link or a malformed target.
std::optional<MatrixPermalink> matrixPermalinkOf(const QUrl& link);

} // namespace tolm
