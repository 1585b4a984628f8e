#pragma once
// A base file that reaches up into the app: the layer check must refuse it.
#include "app/root.h"
