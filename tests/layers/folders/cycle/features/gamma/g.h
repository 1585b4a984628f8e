#pragma once
// Stands on the cycle without being part of it.
#include "features/alpha/a.h"
