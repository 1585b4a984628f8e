#pragma once
// Refused by the header check: uses FeedPtr, which data/chat_service.h
// declares, without including it.

#include "base/feed.h"

#include <QString>

#include <map>

namespace tolm {

struct ContactRows {
    FeedPtr<std::map<QString, int>> names;
};

} // namespace tolm
