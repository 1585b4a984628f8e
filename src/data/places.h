#pragma once
// Places of location messages.

#include <QString>

namespace tolm {

// The venue of a location message ("com.vantor.venue").
struct Venue {
    QString title;    // not blank
    QString address;

    bool operator==(const Venue&) const = default;
};

// A point on the map, in degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoPoint&) const = default;
};

} // namespace tolm
