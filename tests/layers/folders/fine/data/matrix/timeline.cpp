// A subfolder of data is no part of the pair: it may use both.
#include "data/models.h"
#include "data/telegram/poll.h"
