#pragma once
// The deployment's addresses. No host is built in: a build for a deployment
// sets them as CMake settings, e.g.
//   cmake -B build -DTOLM_HOMESERVER_URI=https://matrix.example.org -DTOLM_SERVER_NAME=example.org
//         -DTOLM_CHAT_HOST=https://chat.example.org -DTOLM_SIGN_IN_HOST=id.example.org
// and, for a GIF service other than the one built into the GIF client,
//         -DTOLM_GIF_HOST=https://gifs.example.org
// Without them sign-in is not offered and the service stays signed out.
// These are only the defaults: a person can change each of them at start
// (data/host_settings.h).

#include "data/host_settings.h"
#include "data/service_settings.h"

#include <QString>

namespace tolm {

// The build's settings.
HostSettings builtHosts();
// The hosts of this run (activeHosts) as the chat service's settings.
ServiceSettings deploymentSettings();
QString deploymentSignInHost();

} // namespace tolm
