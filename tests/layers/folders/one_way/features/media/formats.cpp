// Media reaching into the bubbles: refused.
#include "features/chat/widths.h"
