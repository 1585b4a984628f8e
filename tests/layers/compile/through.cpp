// Compiled with the chat service layer's include settings: a lower layer's
// folder leads nowhere above it, so this must not compile.
#include "base/../app/composition_root.h"
