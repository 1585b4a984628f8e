#pragma once
// The passcode store and its providers live with the passcode record.

#include "data/passcode/passcode_store.h"
