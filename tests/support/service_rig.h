#pragma once
// A Matrix chat service on a real home server: a private store folder, a
// fake clock for every timer of the service and the library, and helpers
// that let fake time pass while the server answers in real time.

#include "base/task_scope.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/client.h"
#include "matrix_client/secret_store.h"
#include "support/assembled_service.h"
#include "support/fake_clock.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tolm::test {

namespace rig_detail {

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result,
                         std::shared_ptr<std::exception_ptr> error, std::shared_ptr<bool> done) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> settle(QCoro::Task<void> task, std::shared_ptr<std::exception_ptr> error,
                                std::shared_ptr<bool> done) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

} // namespace rig_detail

struct ServiceRig {
    explicit ServiceRig(const Homeserver& server) : hs(server) {
        QDir().mkpath(cache());
    }
    ~ServiceRig() { service.reset(); }

    QString cache() const { return dir.file(QStringLiteral("cache")); }
    QString media() const { return cache() + QStringLiteral("/media"); }
    QString outbox() const { return cache() + QStringLiteral("/outbox"); }

    // A new service (and library client) on this rig's store.
    MatrixChatService& make() {
        service.reset();
        mx::ClientOptions options;
        options.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
        options.outboxDir = outbox();
        options.clock = clock;
        options.secrets = secrets;
        options.syncTimeout = std::chrono::milliseconds(400);
        auto client = std::make_shared<mx::Client>(options);
        ServiceSettings settings;
        settings.homeserverUri = homeserverUri.isEmpty() ? hs.baseUrl() : homeserverUri;
        settings.serverName = hs.serverName();
        settings.chatHost = chatHost.isEmpty() ? hs.baseUrl() : chatHost;
        settings.partUploadUri = partUploadUri;
        settings.pushGatewayUrl = pushGatewayUrl;
        settings.publicTranslateUri = publicTranslateUri;
        auto assembly = std::make_unique<matrix_service::Assembly>(
            client, cache(), ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")}, media(),
            std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("push"))), [] { return true; },
            std::make_shared<FileTelegramContactsStore>(dir.file(QStringLiteral("telegram_contacts.json"))), settings);
        service = test::assembled(insides_, client, std::move(assembly));
        return *service;
    }

    // The core and the parts behind the contract.
    matrix_service::Core& core() const { return *insides_->core; }
    // Whether the session has seen the first sync of this login.
    bool chatsKnown() const { return core().loginRun().chatsKnown(); }
    matrix_service::Parts& parts() const { return *insides_->parts; }
    mx::Client& client() const { return service->client(); }
    QString accessToken() const { return client().api().accessToken().value_or(QString()); }

    // Signs in as localpart with a fresh login token and waits until the
    // chats of the first sync are known.
    void signIn(const QString& localpart) {
        run(service->session().loginWithToken(QString::fromLatin1(hs.mintJwt(localpart))));
        ASSERT_TRUE(until([&] { return chatsKnown(); })) << "the first sync never came";
    }

    // Lets fake time pass (step per turn) until pred holds or the real limit passes.
    template <class Pred>
    bool until(Pred pred, std::chrono::milliseconds step = std::chrono::milliseconds(50), int limitMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (step.count() > 0) clock->advance(step);
        }
        return true;
    }
    // Runs the task to its end while fake time passes (the sync loop's
    // waits run on it); its failure is passed on.
    template <class T>
    T finish(QCoro::Task<T> task, int limitMs = 60000) {
        auto result = std::make_shared<std::optional<T>>();
        auto error = std::make_shared<std::exception_ptr>();
        auto done = std::make_shared<bool>(false);
        tasks.spawn(rig_detail::settle(std::move(task), result, error, done));
        if (!until([&] { return *done; }, std::chrono::milliseconds(50), limitMs))
            throw std::runtime_error("the operation never ended");
        if (*error) std::rethrow_exception(*error);
        return std::move(**result);
    }
    void finish(QCoro::Task<void> task, int limitMs = 60000) {
        auto error = std::make_shared<std::exception_ptr>();
        auto done = std::make_shared<bool>(false);
        tasks.spawn(rig_detail::settle(std::move(task), error, done));
        if (!until([&] { return *done; }, std::chrono::milliseconds(50), limitMs))
            throw std::runtime_error("the operation never ended");
        if (*error) std::rethrow_exception(*error);
    }
    // Real time only: fake time stands still.
    template <class Pred>
    bool untilReal(Pred pred, int limitMs = 20000) {
        return until(pred, std::chrono::milliseconds(0), limitMs);
    }
    // One server round trip of the sync loop: the answer after the next
    // request started now.
    void nextSync() {
        auto before = syncs;
        ASSERT_TRUE(until([&] { return syncs > before; }));
    }
    void countSyncs() {
        watch = client().syncs().listen([this](const mx::SyncUpdatePtr& s) {
            if (s && !s->isSynthetic()) ++syncs;
        });
    }

    const Homeserver& hs;
    TempDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<mx::MemorySecretStore> secrets = std::make_shared<mx::MemorySecretStore>();
    std::unique_ptr<MatrixChatService> service;
    matrix_service::Assembly* insides_ = nullptr;
    // The part-upload service the next make() uses; empty: the chat host's.
    QUrl partUploadUri;
    // The home server address and the push gateway the next make() uses;
    // empty: the test server's, and no gateway.
    QUrl homeserverUri;
    QUrl pushGatewayUrl;
    // The chat host the next make() uses (the fake bridges'); empty: the test server.
    QUrl chatHost;
    // The public translation endpoint the next make() uses; empty: none.
    QUrl publicTranslateUri;
    int syncs = 0;
    Subscription watch;
    TaskScope tasks;  // the operations finish() waits for
};

// Lets the event loop run until pred holds or the real limit passes, while
// the fake time of every rig given (none stand for rigs not made) moves with
// real time, pace times as fast (four unless told) and at most 200 ms a turn:
// the services' timers fire while the server answers, however slowly a
// loaded machine lets it.
template <class Pred>
bool untilAlongside(Pred pred, std::initializer_list<ServiceRig*> rigs, int limitMs, int pace = 4) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    // Fake time owed but not yet a whole millisecond: a quick turn must not
    // count as a millisecond, or fake time outruns real time many times over.
    qint64 owedNs = 0;
    while (!pred()) {
        if (total.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        owedNs = std::min<qint64>(owedNs + step.nsecsElapsed() * pace, 200'000'000);
        step.restart();
        const qint64 ms = owedNs / 1'000'000;
        if (ms == 0) continue;
        owedNs -= ms * 1'000'000;
        for (auto* rig : rigs)
            if (rig) rig->clock->advance(std::chrono::milliseconds(ms));
    }
    return true;
}

} // namespace tolm::test
