#pragma once
#include "features/media/formats.h"
