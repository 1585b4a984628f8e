#pragma once
// The system asks the program to end (SIGTERM at log-out, SIGINT from a
// terminal): the request reaches the event loop, so the program can end in
// order instead of being cut off.

#include <functional>

namespace tolm {

// Calls onRequest on the UI thread for every SIGTERM or SIGINT from now on.
// Only the latest registration is kept; an empty function restores the
// system's default handling. Answers false when the signals cannot be caught.
bool onTerminationRequest(std::function<void()> onRequest);

} // namespace tolm
