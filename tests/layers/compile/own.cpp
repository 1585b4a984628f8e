// Compiled with the chat service layer's include settings: its own headers
// and those of the layers below it are found.
#include "data/service_settings.h"
#include "matrix_client/async.h"
