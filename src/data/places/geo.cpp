/*
 * Converts between map points, venues and the JSON of location messages. Points read from text and
 * points built from numbers both pass the range check in geoPointOf, and both written forms share
 * sixDecimals, so they show the same digits. Venue words are tidied on reading by venueLine, while
 * venueJson writes them as they stand.
 */
#include "data/places/geo.h"

#include "base/json_read.h"
#include "content/text_cut.h"

#include <QRegularExpression>

#include <cmath>

namespace tolm {

namespace {

// Anything after a further "," or ";" is accepted and ignored, line breaks included. Three whole
// digits are let through here, so 999 matches and is refused later by geoPointOf.
const QRegularExpression& geoShape() {
    // Compiled once, on first use.
    static const QRegularExpression shape(
        QStringLiteral("^geo:(-?[0-9]{1,3}(?:\\.[0-9]+)?),(-?[0-9]{1,3}(?:\\.[0-9]+)?)(?:[,;].*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    return shape;
}

// Fixed notation never yields an exponent, and QString::number writes a point whatever the locale,
// so the comma stays free to separate the two values.
QString sixDecimals(double value) { return QString::number(value, 'f', 6); }

} // namespace

std::optional<GeoPoint> parseGeoPoint(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QRegularExpressionMatch m = geoShape().match(*text);
    // "$" also matches before a final line break: the whole text must match.
    if (!m.hasMatch() || m.capturedEnd(0) != text->size()) return std::nullopt;
    bool latOk = false;
    bool lonOk = false;
    const double lat = m.captured(1).toDouble(&latOk);
    const double lon = m.captured(2).toDouble(&lonOk);
    if (!latOk || !lonOk) return std::nullopt;
    return geoPointOf(lat, lon);
}

std::optional<GeoPoint> geoPointOf(double latitude, double longitude) {
    // NaN needs its own test, since it compares false with the limits. Exactly 90 and 180 are
    // accepted.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    return GeoPoint{latitude, longitude};
}

QString geoText(const GeoPoint& point) {
    return sixDecimals(point.latitude) + QStringLiteral(", ") + sixDecimals(point.longitude);
}

QString geoUriOf(const GeoPoint& point) {
    return QStringLiteral("geo:") + sixDecimals(point.latitude) + QLatin1Char(',') + sixDecimals(point.longitude);
}

// Has to agree with operator==, or equal points would be missed in a hash table.
std::size_t qHash(const GeoPoint& point, std::size_t seed) {
    // 0.0 and -0.0 are equal: hashed alike.
    const double lat = point.latitude == 0 ? 0.0 : point.latitude;
    const double lon = point.longitude == 0 ? 0.0 : point.longitude;
    return ::qHashMulti(seed, lat, lon);
}

std::ostream& operator<<(std::ostream& out, const GeoPoint& point) {
    return out << "GeoPoint(" << geoText(point).toStdString() << ")";
}

QString venueLine(const QString& text) {
    // Unicode white space, as "\s" reads in the maker's rules.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // White space is collapsed before the cut, so runs of it do not use up the limit: " Cafe \n
    // Roma " becomes "Cafe Roma".
    const QString line = QString(text).replace(spaces, QStringLiteral(" ")).trimmed();
    return cutText(line, kVenueLineUnits);
}

std::optional<Venue> venueFromObject(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::optional<QString> title = json::text(value, "title");
    // A title of nothing but white space counts as missing and gives no venue; a missing address
    // just becomes empty.
    if (!title || venueLine(*title).isEmpty()) return std::nullopt;
    const std::optional<QString> address = json::text(value, "address");
    return Venue{venueLine(*title), address ? venueLine(*address) : QString()};
}

std::optional<Venue> venueOf(const nlohmann::json& content) {
    const nlohmann::json* venue = json::member(content, "com.vantor.venue");
    if (!venue) return std::nullopt;
    return venueFromObject(*venue);
}

nlohmann::json venueJson(const Venue& venue) {
    return {{"title", venue.title.toStdString()}, {"address", venue.address.toStdString()}};
}

nlohmann::json locationContent(const GeoPoint& point) {
    return {{"msgtype", "m.location"},
            {"body", geoText(point).toStdString()},
            {"geo_uri", geoUriOf(point).toStdString()}};
}

bool isLiveLocation(const nlohmann::json& content) { return json::isTrue(content, "com.vantor.live"); }

} // namespace tolm
