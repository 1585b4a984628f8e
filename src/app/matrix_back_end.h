#pragma once
// The chat back end of the app: the Matrix client library on the store
// matrix.sqlite with the outbox folder, and the one Matrix chat service over
// it, started on the stored login without waiting for the network; the
// own-network calls behind the call router on the same client.

#include "app/composition_root.h"

#include <QString>

namespace tolm {

// Where call media comes from and goes to.
struct CallMediaOptions {
    // A tone and a test picture instead of the microphone and the camera.
    bool testSources = false;
    // Remote audio goes nowhere.
    bool silentOutput = false;
    // ICE on the loopback interface only (the demo, tests).
    bool loopbackOnly = false;
};

// The devices of the machine; a stand-in where one is missing.
ChatBackEnd matrixBackEnd(const ChatBackEndInputs& inputs);
// The same with the call media chosen (the demo and the journey pick test sources).
ChatBackEndFactory matrixBackEndWith(CallMediaOptions media);

} // namespace tolm
