#pragma once
// Client of the translation of message texts: the public web translation
// endpoint first (asked without credentials), then the service's route
// /api/v1/translate on the chat host. Answers are remembered per text and
// target language until the access token changes.

#include "base/task_scope.h"
#include "data/directory.h"
#include "data/service_auth.h"
#include "data/service_http.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tolm {

namespace mx {
class HttpClient;
}

class TranslationClient final : public ServiceClient {
public:
    static constexpr std::chrono::seconds serviceLimit{20};
    static constexpr std::chrono::seconds publicLimit{10};
    // UTF-16 units; longer texts are refused before any request.
    static constexpr int maxLength = 4000;
    static constexpr const char* publicPath = "/translate_a/single";

    // api: the service's base (/api/v1 on the chat host); publicEndpoint:
    // the public endpoint's whole address, none to skip that step.
    TranslationClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr, QUrl api = {},
                      QUrl publicEndpoint = {});
    ~TranslationClient();

    // signInRejected without a token; translationFailed "translate: size"
    // for a blank text or one over maxLength; the route's refusals.
    QCoro::Task<Translation> translate(QString text, QString to);

    // The route's refusal: 401 and 403 notAllowed, 429 rateLimited, else
    // translationFailed; "translate: HTTP <status> <error or null>".
    static ChatException refused(const ServiceReply& reply);
    // The public endpoint's answer read: none when it holds no translation.
    static std::optional<Translation> readPublic(const nlohmann::json& body, const QString& to);

private:
    struct State;
    QCoro::Task<std::optional<Translation>> fromPublic(QString text, QString to);

    ServiceHttp service_;
    std::shared_ptr<mx::HttpClient> http_;
    QUrl publicEndpoint_;
    std::shared_ptr<State> state_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
