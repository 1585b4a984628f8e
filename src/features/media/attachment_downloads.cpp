/*
 * Runs one download per event id and lets every caller of load wait on the same Flight. load
 * registers the flight and its entry and spawns run, which awaits the media service, feeds
 * progress into state_ and at the end clears both and completes the flight. flights_ decides
 * whether a download is running, state_ is what views see of it, and failed_ outlives the flight
 * until the next load of that message.
 */
#include "features/media/attachment_downloads.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/ops/media_ops.h"

#include <algorithm>

namespace tolm {

// Shared by flights_, the run that fills it and the callers that wait, so it lives on after its
// place in the map is gone.
struct AttachmentDownloads::Flight {
    Completion<std::optional<QString>> result;
};

AttachmentDownloads::AttachmentDownloads(MediaOps& media) : media_(media) {}

AttachmentDownloads::~AttachmentDownloads() {
    // Whoever still waits gets nothing rather than waiting for ever.
    for (auto& [id, flight] : flights_)
        flight->result.complete(std::nullopt);
}

std::optional<AttachmentLoad> AttachmentDownloads::entry(const QString& eventId) const {
    const State& state = *state_.value();
    const auto it = state.find(eventId);
    if (it == state.end())
        return std::nullopt;
    return it->second;
}

// No load means the entry is removed. The map is copied, changed and emitted as a whole, so a put
// that changes nothing is not announced.
void AttachmentDownloads::put(const QString& eventId, std::optional<AttachmentLoad> load) {
    State next = *state_.value();
    if (load)
        next[eventId] = *load;
    else
        next.erase(eventId);
    state_.emitIfChanged(next);
}

QCoro::Task<std::optional<QString>> AttachmentDownloads::load(QString chatId, QString eventId, bool asked) {
    std::shared_ptr<Flight> flight;
    if (const auto it = flights_.find(eventId); it != flights_.end()) {
        flight = it->second;
        // The mark goes one way: a tap turns an automatic download into an asked one, but a later
        // automatic call does not turn it back.
        if (asked)
            if (const auto current = entry(eventId); current && !current->asked)
                put(eventId, current->withAsked(true));
    } else {
        flight = std::make_shared<Flight>();
        // Registered before run is spawned: a download that ends at once must find its flight and
        // entry to remove, or they would stay for ever.
        flights_[eventId] = flight;
        failed_.erase(eventId);
        put(eventId, AttachmentLoad{0, asked});
        tasks_.spawn(run(chatId, eventId, flight));
    }
    // The flight is held here: the registry may go while this waits.
    auto wait = flight->result.wait();
    std::optional<QString> path = co_await std::move(wait);
    co_return path;
}

QCoro::Task<std::optional<QString>> AttachmentDownloads::retry(QString chatId, QString eventId) {
    return load(std::move(chatId), std::move(eventId), true);
}

QCoro::Task<void> AttachmentDownloads::run(QString chatId, QString eventId, std::shared_ptr<Flight> flight) {
    // Progress may come after this flight ended (a later flight of the same
    // message may be running) or after the registry itself is gone.
    const CancelToken token = tasks_.token();
    ProgressCallback onProgress = [this, token, flight, eventId](double fraction) {
        if (token.cancelled() || flight->result.done())
            return;
        // The entry is read again at each report, so an asked mark set since the last one is kept.
        // A fraction of 1.2 is stored as 1.0.
        if (const auto current = entry(eventId))
            put(eventId, current->withProgress(std::clamp(fraction, 0.0, 1.0)));
    };
    std::optional<QString> path;
    std::exception_ptr other;
    bool chatFailure = false;
    bool cancelled = false;
    ChatError error = ChatError::unknown;
    try {
        auto download = tasks_.run(media_.downloadAttachment(chatId, eventId, onProgress));
        path = co_await std::move(download);
    } catch (const TaskCancelled&) {
        // Only the flight is touched here: the scope is being cancelled, so the registry's maps
        // and feed are left alone.
        flight->result.complete(std::nullopt);
        throw;
    } catch (const ChatException& e) {
        chatFailure = true;
        error = e.error();
        cancelled = error == ChatError::cancelled;
    } catch (...) {
        other = std::current_exception();
    }
    // Erased only if the map still holds this very flight, not a later one under the same id.
    if (const auto it = flights_.find(eventId); it != flights_.end() && it->second == flight)
        flights_.erase(it);
    // The entry and the failure are settled before the flight completes, so a resumed caller
    // already sees the final state. A cancelled download leaves no failure and answers no path.
    put(eventId, std::nullopt);
    if (chatFailure && !cancelled)
        failed_[eventId] = error;
    if (other)
        flight->result.fail(other);
    else
        flight->result.complete(path);
}

void AttachmentDownloads::cancel(const QString& eventId) {
    if (flights_.count(eventId) == 0)
        return;
    // This only asks for the stop; the flight and its entry go when the download ends in run.
    media_.cancelDownload(eventId);
}

void AttachmentDownloads::show(const QString& eventId) { ++shown_[eventId]; }

void AttachmentDownloads::hide(const QString& eventId) {
    const auto it = shown_.find(eventId);
    // With two views, the first hide leaves 1 and the download runs on; the second reaches 0 and
    // stops it if nobody asked for it. A hide without a show counts as the last view too.
    const int count = (it == shown_.end() ? 1 : it->second) - 1;
    if (count > 0) {
        it->second = count;
        return;
    }
    if (it != shown_.end())
        shown_.erase(it);
    if (const auto current = entry(eventId); current && !current->asked)
        cancel(eventId);
}

bool AttachmentDownloads::loadsByItself(const ChatMessage& message, const MediaPolicy& policy) {
    if (!message.attachment)
        return false;
    switch (message.kind) {
    case MessageKind::image:
        return policy.downloadPhotos;
    case MessageKind::video:
    case MessageKind::roundVideo:
        return policy.loadsVideo(message.attachment->size);
    case MessageKind::gif:
        return policy.downloadVideos;
    default:
        return false;
    }
}

// A failed message is not started again by itself; a load the user asks for clears the failure
// first.
bool AttachmentDownloads::autoLoad(const QString& chatId, const ChatMessage& message, const MediaPolicy& policy) {
    if (flights_.count(message.id))
        return true;
    if (failed(message.id) || !loadsByItself(message, policy))
        return false;
    // The task is a parameter and not a capture: the coroutine's frame keeps its parameters, while
    // the lambda object is gone after this statement.
    tasks_.spawn([](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // An automatic download that fails is shown by its entry going;
            // the view offers the tap.
        }
    }(load(chatId, message.id, false)));
    return true;
}

} // namespace tolm
