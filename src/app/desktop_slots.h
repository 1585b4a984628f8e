#pragma once
// The desktop shell's slots that the composition root fills: the window and
// the tray icon (their providers live with the desktop shell).

#include "features/desktop/app_tray.h"
