#pragma once
// Places as messages, comments and the map carry them: reading and writing
// a point's "geo:" address and text, the venue of a content with the one
// cleaning of its texts, and the content of a location message. Pure
// functions over the records of data/places.h: malformed input gives none
// (or false).

#include "data/places.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <ostream>

namespace tolm {

// GeoPoint.tryParse: "geo:<lat>,<lon>" with an optional minus, 1 to 3
// digits and an optional fraction each, then nothing or a tail that starts
// with "," or ";"; none for any other shape or beyond ±90 / ±180.
std::optional<GeoPoint> parseGeoPoint(const std::optional<QString>& text);
// A point from two numbers: none unless both are finite and within ±90 / ±180.
std::optional<GeoPoint> geoPointOf(double latitude, double longitude);
// GeoPoint.text: "55.755800, 37.617300".
QString geoText(const GeoPoint& point);
// GeoPoint.geoUri: "geo:55.755800,37.617300".
QString geoUriOf(const GeoPoint& point);
// Agrees with GeoPoint's equality (0.0 and -0.0 alike).
std::size_t qHash(const GeoPoint& point, std::size_t seed = 0);
// "GeoPoint(55.755800, 37.617300)", for logs and test output.
std::ostream& operator<<(std::ostream& out, const GeoPoint& point);

// The one cleaning of a venue's texts: every run of white space becomes one
// blank, the ends are trimmed, and the text is cut to 255 UTF-16 units (254
// when the cut would split a surrogate pair).
QString venueLine(const QString& text);
inline constexpr int kVenueLineUnits = 255;

// Venue.of: the venue under "com.vantor.venue" of a message's content.
std::optional<Venue> venueOf(const nlohmann::json& content);
// A venue object {"title", "address"} itself: none unless it is an object
// with a title that is not blank; both texts made one line (venueLine).
std::optional<Venue> venueFromObject(const nlohmann::json& value);
// Venue.toJson: {"title", "address"}.
nlohmann::json venueJson(const Venue& venue);

// The content of a location message the client sends:
// {"msgtype": "m.location", "body": text, "geo_uri": geo address}.
nlohmann::json locationContent(const GeoPoint& point);

// Whether "com.vantor.live" is the boolean true.
bool isLiveLocation(const nlohmann::json& content);

} // namespace tolm
