#pragma once
#include "../alpha/c.h"
