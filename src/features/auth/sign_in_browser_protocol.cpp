/*
 * Writes and reads the two messages the app sends its browser program, the preparation and the
 * request, as JSON objects. The encoders write what they are given, while the decoders enforce the
 * limits, so a value out of range shows up only as a refused message on the reading side. Both
 * decoders share the scheme check.
 */
#include "features/auth/sign_in_browser_protocol.h"

#include "features/auth/web_program_messages.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace tolm::signinbrowser {

namespace {

constexpr int kMinSide = 200;
constexpr int kMaxSide = 4096;
constexpr qsizetype kMaxTitle = 256;
constexpr qsizetype kMaxStart = 8192;

// Accepts 1 to 64 characters, lower case only, starting with a letter: "com.vantor.chat" passes,
// "1app" and "App" do not. A missing key reads as an empty string and fails here too.
bool wellFormedScheme(const QString& scheme) {
    // Anchored at the very end: "$" alone lets a final line feed through.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9+.-]{0,63}")));
    return shape.match(scheme).hasMatch();
}

std::optional<int> side(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // Checked as a double before the cast, so a huge number never reaches int. 200.9 becomes 200,
    // while 4096.5 is refused.
    if (!(d >= kMinSide && d <= kMaxSide)) return std::nullopt;
    return int(d);
}

} // namespace

QByteArray encodePreparation(const QString& scheme) {
    QJsonObject o;
    o.insert(QStringLiteral("scheme"), scheme);
    return webprogram::messageLine(o);
}

std::optional<QString> decodePreparation(const QByteArray& line) {
    const auto o = webprogram::messageObject(line, kMaxRequestBytes);
    // Exactly one key is allowed; a request also has a "scheme" and would otherwise pass as a
    // preparation.
    if (!o || o->size() != 1) return std::nullopt;
    const QString scheme = o->value(QStringLiteral("scheme")).toString();
    if (!wellFormedScheme(scheme)) return std::nullopt;
    return scheme;
}

QByteArray encodeRequest(const Request& request) {
    QJsonObject o;
    o.insert(QStringLiteral("start"), request.start.toString(QUrl::FullyEncoded));
    o.insert(QStringLiteral("scheme"), request.scheme);
    o.insert(QStringLiteral("title"), request.title);
    o.insert(QStringLiteral("width"), request.size.width());
    o.insert(QStringLiteral("height"), request.size.height());
    o.insert(QStringLiteral("background"), request.background);
    if (request.centre) {
        o.insert(QStringLiteral("centreX"), request.centre->x());
        o.insert(QStringLiteral("centreY"), request.centre->y());
    }
    return webprogram::messageLine(o);
}

std::optional<Request> decodeRequest(const QByteArray& bytes) {
    const auto message = webprogram::messageObject(bytes, kMaxRequestBytes);
    if (!message) return std::nullopt;
    const QJsonObject& o = *message;
    Request r;
    const QString start = o.value(QStringLiteral("start")).toString();
    // Refused rather than cut, since a shortened address would be a different one; the title below
    // is merely cut to 256 UTF-16 units.
    if (start.size() > kMaxStart) return std::nullopt;
    r.start = QUrl(start, QUrl::StrictMode);
    if (!r.start.isValid() || (r.start.scheme() != QLatin1String("https") && r.start.scheme() != QLatin1String("http")))
        return std::nullopt;
    r.scheme = o.value(QStringLiteral("scheme")).toString();
    if (!wellFormedScheme(r.scheme)) return std::nullopt;
    r.title = o.value(QStringLiteral("title")).toString().left(kMaxTitle);
    const auto width = side(o.value(QStringLiteral("width")));
    const auto height = side(o.value(QStringLiteral("height")));
    if (!width || !height) return std::nullopt;
    r.size = QSize(*width, *height);
    r.background = o.value(QStringLiteral("background")).toString();
    if (!webprogram::wellFormedColour(r.background)) return std::nullopt;
    const QJsonValue x = o.value(QStringLiteral("centreX"));
    const QJsonValue y = o.value(QStringLiteral("centreY"));
    // The centre is optional: if either half is missing or out of range it is left out and the
    // request still stands. The bound keeps the casts within int.
    if (x.isDouble() && y.isDouble() && std::abs(x.toDouble()) < 1e6 && std::abs(y.toDouble()) < 1e6)
        r.centre = QPoint(int(x.toDouble()), int(y.toDouble()));
    return r;
}

bool isCaughtLink(const QUrl& url, const QString& scheme) {
    // A relative address has an empty scheme, which would equal an empty scheme argument; hence
    // the first test.
    return !scheme.isEmpty() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

} // namespace tolm::signinbrowser
