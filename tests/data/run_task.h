#pragma once
#include "support/run_task.h"
