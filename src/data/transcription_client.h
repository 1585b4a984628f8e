#pragma once
// Client of the service's transcription route (/api/v1/transcribe on the
// chat host): the text of a voice or video message by its mxc address. The
// service may answer a partial text (202) while it still works; only final
// texts are remembered, until the access token changes.

#include "data/directory.h"
#include "data/service_auth.h"
#include "data/service_http.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

namespace mx {
class HttpClient;
}

class TranscriptionClient final : public ServiceClient {
public:
    static constexpr std::chrono::seconds limit{45};

    TranscriptionClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr, QUrl api = {});
    ~TranscriptionClient();

    // done false: a partial text, asked again by the caller later.
    QCoro::Task<Transcription> transcribe(QString mediaUri);

    // The route's refusal: 401 and 403 notAllowed, 413 transcriptionTooLong,
    // 429 and 503 "busy" rateLimited, else transcriptionFailed;
    // "transcribe: HTTP <status> <error or null>".
    static ChatException refused(const ServiceReply& reply);

private:
    struct State;

    ServiceHttp service_;
    std::shared_ptr<State> state_;
};

} // namespace tolm
