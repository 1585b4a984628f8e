// Compiled with the chat service layer's include settings: the app layer's
// header is not there to find, so this must not compile.
#include "app/composition_root.h"
