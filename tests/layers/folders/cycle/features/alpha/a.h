#pragma once
// Two feature folders that include each other, the second by a relative
// path: the folder rule must refuse them as one cycle.
#include "features/beta/b.h"
