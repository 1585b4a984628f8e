#pragma once
// The chat back end of the app: the Matrix client library on the store
// matrix.sqlite with the outbox folder, and the one Matrix chat service over
// it, started on the stored login without waiting for the network.

#include "app/composition_root.h"
#include "data/matrix/service_settings.h"

#include <QString>

namespace tolm {

// The deployment's addresses. No host is built in: a build for a deployment
// sets them as CMake settings, e.g.
//   cmake -B build -DTOLM_HOMESERVER_URI=https://matrix.example.org -DTOLM_SERVER_NAME=example.org
//         -DTOLM_CHAT_HOST=https://chat.example.org -DTOLM_SIGN_IN_HOST=id.example.org
// Without them sign-in is not offered and the service stays signed out.
ServiceSettings deploymentSettings();
QString deploymentSignInHost();

ChatBackEnd matrixBackEnd(const ChatBackEndInputs& inputs);

} // namespace tolm
