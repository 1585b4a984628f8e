#pragma once
// A scripted agent server for the agent's tests: each request waits until
// the test plays its head, its body piece by piece and its end.

#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "support/gate.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::test {

// One request the server holds until the test answers it.
struct AgentHeld {
    mx::HttpRequest request;
    Gate ended;
    int status = 0;
    QByteArray body;
    std::optional<QString> failure;
    bool aborted = false;

    void head(int code) {
        status = code;
        if (request.onHead) request.onHead(code, {});
    }
    void chunk(const QByteArray& bytes) {
        if (request.onChunk && status >= 200 && status < 300) request.onChunk(bytes);
        else body += bytes;
    }
    void end() { ended.open(); }
    void answer(int code, const QByteArray& bytes = {}) {
        head(code);
        chunk(bytes);
        end();
    }
    void cut(QString why) {
        failure = std::move(why);
        ended.open();
    }
    QString path() const { return request.url.path(); }
    nlohmann::json jsonBody() const { return nlohmann::json::parse(request.body.toStdString()); }
};

class AgentScriptHttp final : public mx::HttpClient {
public:
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        auto held = std::make_shared<AgentHeld>();
        held->request = std::move(request);
        requests.push_back(held);
        if (held->request.abort)
            held->request.abort->onAbort([weak = std::weak_ptr<AgentHeld>(held)] {
                if (auto h = weak.lock()) {
                    h->aborted = true;
                    h->cut(QStringLiteral("Request cancelled"));
                }
            });
        if (autoAnswer) autoAnswer(*held);
        co_await held->ended;
        if (held->request.abort) held->request.abort->onAbort(nullptr);
        if (held->failure) throw mx::MatrixException::network(*held->failure);
        mx::HttpResponse response;
        response.status = held->status;
        response.body = held->body;
        co_return response;
    }

    std::shared_ptr<AgentHeld> last() const { return requests.empty() ? nullptr : requests.back(); }

    std::vector<std::shared_ptr<AgentHeld>> requests;
    // Answers each request as it comes, when set.
    std::function<void(AgentHeld&)> autoAnswer;
};

} // namespace tolm::test
