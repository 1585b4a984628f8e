#pragma once
// Login tokens for signing another device in with this session
// (POST /_matrix/client/v1/login/get_token, then m.login.token there).

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace tolm::mx {

class MatrixApi;

struct LoginToken {
    QString token; // a secret: never log it
    std::optional<std::chrono::milliseconds> expiresIn;
};

// The server may ask for user-interactive authentication first: the
// MatrixException then has needsAuthentication(); call again with auth.
QCoro::Task<LoginToken> generateLoginToken(MatrixApi& api, std::optional<nlohmann::json> auth = std::nullopt);

} // namespace tolm::mx
