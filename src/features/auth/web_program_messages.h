#pragma once
// The messages the app and its web-view programs (the sign-in browser and
// the Instagram login) hand each other: each one JSON object on one line.
// Compiled into the app and into both programs.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tolm::webprogram {

// The object as one message: compact JSON and a line feed.
QByteArray messageLine(const QJsonObject& object);
// The object of a message of at most limit bytes (its line feed, if any,
// counted); none for anything longer or for anything but a JSON object.
std::optional<QJsonObject> messageObject(const QByteArray& bytes, qsizetype limit);

// Whether a colour is written "#rrggbb".
bool wellFormedColour(const QString& colour);
// Whether a colour is written "#aarrggbb".
bool wellFormedAlphaColour(const QString& colour);

} // namespace tolm::webprogram
