#pragma once
// What the app and its Instagram login program (runner/instagram_login) say
// to each other. The app starts the program and writes one request, a JSON
// object on one line, on its standard input, then closes it: the loopback
// proxy's port and per-run credential, what the bridge's cookies step asks
// for, and the page's texts, colours and sizes in the app's language and
// theme. The program shows Instagram's web login through that proxy and,
// once the user is signed in, writes one JSON line with the asked cookies
// and the browser's user agent on its standard output and exits; nothing
// else goes there. The credential and the cookies never go on a command
// line, into the environment or into a file. Compiled into the app and into
// the program.

#include "data/bridge_logins.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tolm::instagramweb {

inline constexpr const char* kProgramName = "tolm-instagram-login";

// The most either side reads: the request, and the session line (its line
// feed not counted).
inline constexpr qsizetype kMaxRequestBytes = 64 * 1024;
inline constexpr qsizetype kMaxSessionBytes = 64 * 1024;

enum ExitStatus : int {
    kHandedBack = 0,    // the session is on standard output
    kBadRequest = 2,    // the request could not be read
    kClosedByUser = 3,  // closed before signing in
};

struct Request {
    std::uint16_t proxyPort = 0;
    QString proxyUser;
    QString proxyPassword;
    std::optional<QString> waitPattern;
    QStringList fields;  // the cookies the bridge asks for
    // The page's look.
    QString title;
    QString failedText;
    QString retryText;
    QString closeText;   // the close button's tooltip
    QString background;  // #rrggbb, each
    QString titleColour;
    QString secondaryColour;
    QString accentColour;
    QString iconColour;
    QString iconOverlay;  // the close button's press overlay, #aarrggbb
    QStringList fontFamilies;  // the app's, first choice first; none: the system's
    int barHeight = 56;
    int iconSize = 24;
    int titleSize = 17;
    int titleWeight = 500;
    int bodySize = 15;
    int bodyWeight = 400;
    QSize size;
    std::optional<QPoint> centre;  // where the app's window is, in screen coordinates
};

QByteArray encodeRequest(const Request& request);
// None for anything that is not a well-formed request within the limits.
std::optional<Request> decodeRequest(const QByteArray& bytes);

// One line: {"cookies": {name: value}, "user_agent": text} and a line feed.
QByteArray encodeSession(const InstagramSession& session);
// The session of a line (without its line feed): only the asked fields,
// each with a non-empty text value; none for anything else.
std::optional<InstagramSession> decodeSession(const QByteArray& line, const QStringList& fields);

} // namespace tolm::instagramweb
