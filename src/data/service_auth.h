#pragma once
// What the clients of the service's own HTTP APIs are given to authenticate:
// callbacks that read the Matrix client's current login when a request goes out.

#include <QString>

#include <functional>
#include <optional>

namespace tolm {

// The current access token; none while signed out.
using AccessTokenSource = std::function<std::optional<QString>()>;
// The signed-in user's Matrix id; empty while signed out.
using UserIdSource = std::function<QString()>;

} // namespace tolm
