#pragma once
// The service's records reaching into the bridge readers: refused.
#include "data/telegram/poll.h"
