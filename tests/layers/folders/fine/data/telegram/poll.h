#pragma once
// Each one-way pair included its own way, and folders that stand on one
// another without a cycle: the folder rule lets them all through.
#include "data/models.h"
