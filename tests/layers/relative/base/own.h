#pragma once
// Relative paths that stay in the layer are fine.
#include "./dot.h"
#include "../base/up.h"
