#include "../notifications/centre.h"
