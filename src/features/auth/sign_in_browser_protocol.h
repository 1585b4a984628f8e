#pragma once
// What the app and its sign-in browser program (runner/sign_in_browser) say
// to each other. The app writes a preparation line on the program's standard
// input (the scheme it catches; the program loads and waits, hidden), later
// one request, a JSON object, and closes it; the program then shows the page
// and, when the page navigates to a link of the app's scheme, writes that
// link and a line feed on its standard output and exits. Nothing else goes
// there. The start address carries the attempt's nonce and the link the
// login token, so neither ever goes on a command line, into the environment
// or into a file. Input that ends before a request ends the program.
// Compiled into the app and into the program.

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace tolm::signinbrowser {

// The program's file name, next to the app's program.
inline constexpr const char* kProgramName = "tolm-sign-in-browser";

// The most either side reads: a request, and the one link line (the line
// feed not counted).
inline constexpr qsizetype kMaxRequestBytes = 64 * 1024;
inline constexpr qsizetype kMaxLinkBytes = 8192;

// How the program ends. Any other status, or a crash, is a failure.
enum ExitStatus : int {
    kHandedBack = 0,    // the link is on standard output
    kBadRequest = 2,    // the request could not be read
    kClosedByUser = 3,  // the user closed the window before the page finished
    kLinkTooLong = 4,   // the page ended on a link longer than kMaxLinkBytes
};

struct Request {
    QUrl start;               // http or https
    QString scheme;           // the app's link scheme, which the window catches
    QString title;            // the window's title, in the app's language
    QSize size;               // the window's size
    QString background;       // the window's colour while the page loads, #rrggbb
    std::optional<QPoint> centre;  // where the app's window is, in screen coordinates
};

// The first line: the scheme the program registers before its engine starts.
QByteArray encodePreparation(const QString& scheme);
// The scheme of a well-formed preparation line (its line feed not included).
std::optional<QString> decodePreparation(const QByteArray& line);

QByteArray encodeRequest(const Request& request);
// None for anything that is not a well-formed request within the limits.
std::optional<Request> decodeRequest(const QByteArray& bytes);

// Whether a navigation to url goes to a link of scheme (compared without
// regard to case, as URL schemes are).
bool isCaughtLink(const QUrl& url, const QString& scheme);

} // namespace tolm::signinbrowser
