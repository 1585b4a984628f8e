#pragma once
// The hosts the Instagram byte tunnel serves: Instagram's and Meta's web and
// CDN domains, which its web login reaches. Chosen once, here:
//   instagram.com, cdninstagram.com, facebook.com, facebook.net, fbcdn.net,
//   fbsbx.com, meta.com
// and each of their subdomains. Compiled into the app and into its Instagram
// login program.

#include <QString>
#include <QStringList>

namespace tolm {

// Instagram's web host, on which a web login starts and ends.
inline constexpr const char* kInstagramWebHost = "www.instagram.com";

// The domains themselves, lower case.
const QStringList& instagramTunnelDomains();

// True when the host (any case, an optional trailing dot; host-name letters
// only) is one of the domains or ends with a dot and one of them.
bool viaInstagramTunnel(const QString& host);

} // namespace tolm
