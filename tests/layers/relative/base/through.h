#pragma once
#include "base/../app/window.h"
