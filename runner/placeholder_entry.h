#pragma once
#include "app/host.h"

namespace tolm {
QCoro::Task<void> placeholderEntry(QStringList arguments, Host host);
}
