#pragma once
// The tolerant JSON readers live in the base layer, so that every layer
// reads outside JSON through the same checks.
#include "base/json_read.h"
