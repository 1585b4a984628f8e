#pragma once
// The event-type names live in base, where message content reads them too.
#include "base/event_types.h"
