#pragma once
// Addresses under which the service's media proxy streams an unencrypted
// file of the own server or of the Telegram bridge's media store, so that
// a video plays while it arrives instead of after a whole download.

#include <QString>
#include <QUrl>

#include <optional>

namespace tolm {

struct ServiceSettings;

// The proxy address of mxc: base with the server and the media id appended
// as two path segments. None for anything but an mxc address of serverName
// or telegramStore whose path is one media id of [A-Za-z0-9_-]{1,255}, and
// none without a server name.
std::optional<QUrl> mediaStreamUri(const QUrl& base, const std::optional<QUrl>& mxc,
                                   const std::optional<QString>& serverName, const QString& telegramStore = {});

// The proxy base: the settings' own, else /api/media/v1/download on the
// chat host; empty without a chat host.
QUrl mediaStreamBase(const ServiceSettings& settings);

// Whether the access token may go to this address: https, or plain http to
// a loopback host that the settings name as the chat host (the demo's).
bool mayCarryToken(const QUrl& address, const ServiceSettings& settings);

} // namespace tolm
