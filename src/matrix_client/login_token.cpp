/*
 * Asks the server for a login token in one POST and turns the JSON answer into a LoginToken,
 * throwing a malformed error when the token is missing, empty or not a text.
 */
#include "matrix_client/login_token.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {


QCoro::Task<LoginToken> generateLoginToken(MatrixApi& api, std::optional<nlohmann::json> auth) {
    nlohmann::json body = nlohmann::json::object();
    if (auth)
        body["auth"] = *auth;
    const nlohmann::json answer = co_await api.request("POST", ApiPath::v1() / "login" / "get_token", {}, std::move(body));
    LoginToken token;
    token.token = fields::textOr(answer, "login_token");
    if (token.token.isEmpty())
        throw MatrixException::malformed(QStringLiteral("The server answered no login token"));
    // An absent, negative or non-integer lifetime leaves expiresIn unset; 0 is kept.
    if (auto ms = fields::integer(answer, "expires_in_ms"); ms && *ms >= 0)
        token.expiresIn = std::chrono::milliseconds(*ms);
    co_return token;
}

} // namespace tolm::mx
