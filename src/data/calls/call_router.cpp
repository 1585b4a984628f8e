/*
 * Wraps one CallService and stands in for it: every action on a call is handed to that service,
 * and each change it reports is answered by emitting the call it holds at that moment. The one
 * action that is filtered is expectAnswer, which drops ids recognised as Telegram's.
 */
#include "data/calls/call_router.h"

#include "data/calls/telegram_call_id.h"

#include <utility>

namespace tolm {

CallRouter::CallRouter(std::unique_ptr<CallService> ownNetwork) : ownNetwork_(std::move(ownNetwork)) {
    // Whatever the event carried, the router publishes its own current call.
    wrapped_.push_back(ownNetwork_->changes().listen([this](const CallInfoPtr&) { changes_.emit(call()); }));
}

CallInfoPtr CallRouter::call() const { return ownNetwork_->call(); }

// Not a coroutine itself: the wrapped service's task goes straight to the caller, whose await sees
// its exceptions.
QCoro::Task<void> CallRouter::start(QString chatId, bool video) { return current().start(std::move(chatId), video); }

QCoro::Task<void> CallRouter::answer() { return current().answer(); }

QCoro::Task<void> CallRouter::decline(bool busy) { return current().decline(busy); }

QCoro::Task<void> CallRouter::hangUp() { return current().hangUp(); }

QCoro::Task<void> CallRouter::expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                           bool video) {
    // Returns before the own network hears of the id, so it never waits for an invite that cannot
    // come.
    if (isTelegramCallId(callId)) co_return;
    co_await ownNetwork_->expectAnswer(std::move(callId), std::move(chatId), std::move(callerId), std::move(name),
                                       video);
}

QCoro::Task<void> CallRouter::setMuted(bool muted) { return current().setMuted(muted); }

QCoro::Task<void> CallRouter::setCamera(bool on) { return current().setCamera(on); }

QCoro::Task<void> CallRouter::flipCamera() { return current().flipCamera(); }

QCoro::Task<void> CallRouter::setSpeaker(bool on) { return current().setSpeaker(on); }

} // namespace tolm
