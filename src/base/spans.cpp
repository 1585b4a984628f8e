#include "base/spans.h"

namespace tolm {

Spans& Spans::shared() {
    static Spans spans;
    return spans;
}

} // namespace tolm
