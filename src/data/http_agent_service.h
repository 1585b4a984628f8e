#pragma once
// Client of the assistant's API (/api/agent/v1 on the chat host): the
// account, projects, conversations, history and preferences as JSON, and an
// answer as an event stream read while the agent writes it. Failures are
// ChatExceptions whose messages begin "agent: " (401 signInRejected, 403
// agentNoAccount, 409 agentBusy, 413 fileTooLarge, 429 rateLimited, any
// other refusal agentUnavailable). No state is kept between calls.

#include "base/clock.h"
#include "base/feed.h"
#include "data/agent_records.h"
#include "data/chat_exception.h"
#include "data/service_auth.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
struct HttpRequest;
}

// The events of one answer. The request goes out when listen() is called;
// dropping the subscription stops reading and closes the answer. Each
// stream is listened to once.
class AgentEventStream {
public:
    using OnEvent = std::function<void(const AgentEvent&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnEnd = std::function<void()>;

    AgentEventStream();
    ~AgentEventStream();
    AgentEventStream(AgentEventStream&&) noexcept;
    AgentEventStream& operator=(AgentEventStream&&) noexcept;

    // Events in order; then either onEnd (the answer ended, or a resume found
    // nothing running) or onError with a ChatException. Neither is called
    // after the subscription is dropped.
    [[nodiscard]] Subscription listen(OnEvent onEvent, OnError onError = {}, OnEnd onEnd = {});

    struct Prepared;

private:
    friend class HttpAgentService;
    explicit AgentEventStream(std::unique_ptr<Prepared> prepared);
    std::unique_ptr<Prepared> prepared_;
};

// What one turn sends with its text.
struct AgentTurnOptions {
    std::vector<AgentUpload> uploads;
    std::optional<QString> lang;   // sent only with uploads
    std::optional<QString> model;  // forced model id
    bool search = false;           // web search
};

class HttpAgentService final : public ServiceClient {
public:
    static constexpr std::chrono::seconds callTimeout{40};
    static constexpr std::chrono::seconds silenceLimit{320};

    // A client without an HTTP client or base address fails each request
    // with network. clock: the time-outs' timers (null: the system clock).
    explicit HttpAgentService(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr,
                              QUrl base = {}, Clock* clock = nullptr);
    ~HttpAgentService();

    // The chat host's agent API: https on its host with the path
    // /api/agent/v1; empty without a chat host.
    static QUrl defaultAgentUri(const QUrl& chatHost);

    QCoro::Task<AgentAccount> account();
    QCoro::Task<std::vector<AgentChat>> chats();
    QCoro::Task<std::vector<AgentProject>> projects();
    // No project: the service's default.
    QCoro::Task<AgentChat> createChat(std::optional<QString> projectId = std::nullopt);
    QCoro::Task<void> deleteChat(QString chatId);
    QCoro::Task<void> renameChat(QString chatId, QString name);
    QCoro::Task<void> moveChat(QString chatId, QString projectId);
    // Pins and unpins alike: the server flips the state.
    QCoro::Task<void> pinChat(QString chatId);
    // The newest page without before; older ones before a message id.
    QCoro::Task<AgentHistory> history(QString chatId, std::optional<QString> before = std::nullopt);
    // Both prepare at once (a missing token throws here); the request goes
    // out on listen.
    AgentEventStream send(const QString& chatId, const QString& text, const AgentTurnOptions& options = {});
    AgentEventStream send(const QString& chatId, const QString& text, const AgentTurnOptions& options,
                          const QDateTime& localTime);
    // A 404 ends the stream with no events: nothing is running.
    AgentEventStream resume(const QString& chatId);
    QCoro::Task<void> stop(QString chatId);
    QCoro::Task<AgentProject> createProject(QString name);
    QCoro::Task<void> renameProject(QString projectId, QString name);
    QCoro::Task<void> deleteProject(QString projectId);
    QCoro::Task<AgentPreferences> preferences();
    QCoro::Task<AgentPreferences> savePreferences(AgentPreferences preferences);

    // The send body's keys in order ("content", "local_time", "force_model",
    // "force_search", "attachments", "lang").
    static nlohmann::ordered_json sendBody(const QString& text, const AgentTurnOptions& options,
                                           const QDateTime& localTime);
    // "YYYY-MM-DDTHH:MM:SS+HH:MM", no fractions.
    static QString localTimeText(const QDateTime& localTime);
    // The refusal of a status and body.
    static ChatException refused(int status, const QByteArray& body);

    // What the client and its open streams share (the settings and the
    // scope of its requests).
    struct Shared;

private:
    mx::HttpRequest request(const QByteArray& method, const QStringList& segments, const QUrlQuery& query,
                            const std::optional<nlohmann::ordered_json>& body) const;
    QCoro::Task<std::optional<nlohmann::json>> call(QByteArray method, QStringList segments, QUrlQuery query = {},
                                                    std::optional<nlohmann::ordered_json> body = std::nullopt);
    AgentEventStream events(mx::HttpRequest request, bool mayBeNone);

    std::shared_ptr<Shared> shared_;
};

} // namespace tolm
