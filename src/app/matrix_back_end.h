#pragma once
// The chat back end of the app: the Matrix client library on the store
// matrix.sqlite with the outbox folder, and the one Matrix chat service over
// it, started on the stored login without waiting for the network.

#include "app/composition_root.h"

#include <QString>

namespace tolm {

ChatBackEnd matrixBackEnd(const ChatBackEndInputs& inputs);

} // namespace tolm
