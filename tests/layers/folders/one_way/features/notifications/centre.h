#pragma once
// The notifications reaching into the push path, by a relative path: refused.
#include "../push/controller.h"
