#pragma once
// What the clients of the service's own HTTP APIs are given to authenticate:
// callbacks that read the Matrix client's current login when a request goes out.

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tolm {

// The current access token; none while signed out.
using AccessTokenSource = std::function<std::optional<QString>()>;
// The signed-in user's Matrix id; empty while signed out.
using UserIdSource = std::function<QString()>;

// The lifetime every client of the service's HTTP APIs shares.
class ServiceClient {
public:
    explicit ServiceClient(AccessTokenSource token) : token_(std::move(token)) {}
    // Ends the client's HTTP connections; later requests are refused.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

protected:
    AccessTokenSource token_;

private:
    bool closed_ = false;
};

// A bridge's provisioning API also names the user it acts for.
class BridgeClient : public ServiceClient {
public:
    BridgeClient(AccessTokenSource token, UserIdSource userId)
        : ServiceClient(std::move(token)), userId_(std::move(userId)) {}

protected:
    UserIdSource userId_;
};

} // namespace tolm
