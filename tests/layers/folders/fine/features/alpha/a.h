#pragma once
#include "features/beta/b.h"
#include "features/chat/widths.h"
