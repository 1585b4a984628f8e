/*
 * Stands in for the call service and the permission prompt, so that a test decides what the code
 * under test sees. The operations complete at once and leave the current call as it was; a call
 * moves on when the test builds a snapshot with callIn or withChange and hands it to set.
 */
#pragma once
// A call service whose current call the test sets, logging every operation,
// and permissions that answer as told: shared by the call entry and host tests.

#include "data/call_service.h"
#include "features/calls/call_slots.h"

#include <string>
#include <utility>
#include <vector>

namespace tolm::test {

class DrivenCallService final : public CallService {
public:
    CallInfoPtr call() const override { return current; }
    EventStream<CallInfoPtr>& changes() override { return changes_; }

    // Makes next current and tells the listeners.
    void set(CallInfoPtr next) {
        // Stored before the emit, so a listener that asks call() while being told gets the
        // snapshot it was handed.
        current = std::move(next);
        changes_.emit(current);
    }

    QCoro::Task<void> start(QString chatId, bool video) override {
        // Starting a video call to !dm:x logs "start !dm:x video".
        log.push_back("start " + chatId.toStdString() + (video ? " video" : " voice"));
        co_return;
    }
    QCoro::Task<void> answer() override {
        log.push_back("answer");
        co_return;
    }
    QCoro::Task<void> decline(bool busy) override {
        log.push_back(busy ? "decline busy" : "decline");
        co_return;
    }
    QCoro::Task<void> hangUp() override {
        log.push_back("hangUp");
        co_return;
    }
    QCoro::Task<void> expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                   bool video) override {
        log.push_back("expectAnswer " + callId.toStdString() + " " + chatId.toStdString() + " " +
                      callerId.toStdString() + " " + name.toStdString() + (video ? " video" : " voice"));
        co_return;
    }
    // These four complete without a log entry, so log cannot show whether they were called.
    QCoro::Task<void> setMuted(bool) override { co_return; }
    QCoro::Task<void> setCamera(bool) override { co_return; }
    QCoro::Task<void> flipCamera() override { co_return; }
    QCoro::Task<void> setSpeaker(bool) override { co_return; }

    CallInfoPtr current;
    std::vector<std::string> log;

private:
    EventStream<CallInfoPtr> changes_;
};

class ToldPermissions final : public CallPermissions {
public:
    explicit ToldPermissions(CallPermission answer) : answer_(answer) {}
    QCoro::Task<CallPermission> request(bool video) override {
        // One entry per request, in call order, holding its video flag; the answer stays the same
        // each time.
        requests.push_back(video);
        co_return answer_;
    }
    QCoro::Task<void> openSettings() override {
        ++settingsOpened;
        co_return;
    }
    std::vector<bool> requests;
    int settingsOpened = 0;

private:
    CallPermission answer_;
};

// The phase is applied as a change on top of the start data. The peer id stays @anna:x even when
// another peerName is passed.
inline CallInfoPtr callIn(CallPhase phase, bool incoming = false, bool video = false,
                          QString peerName = QStringLiteral("Anna"), QString callId = QStringLiteral("c1"),
                          QString chatId = QStringLiteral("!dm:x")) {
    CallInfo::Start s;
    s.callId = std::move(callId);
    s.chatId = std::move(chatId);
    s.peerId = QStringLiteral("@anna:x");
    s.peerName = std::move(peerName);
    s.isIncoming = incoming;
    s.video = video;
    CallChange change;
    change.phase = phase;
    return std::make_shared<const CallInfo>(CallInfo(s).copyWith(change));
}

// Builds a new snapshot and leaves the given one untouched; call is dereferenced, so it must not
// be null.
inline CallInfoPtr withChange(const CallInfoPtr& call, const CallChange& change) {
    return std::make_shared<const CallInfo>(call->copyWith(change));
}

} // namespace tolm::test
