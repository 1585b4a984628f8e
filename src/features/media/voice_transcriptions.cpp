/*
 * Holds the transcripts as one map keyed by event id and replaces it whole through put at each
 * change. toggle flips an entry that exists; for a new one it puts a loading entry and awaits
 * poll, which asks, stores the answer and waits in gap until the answer is final. A failed fetch
 * takes its entry out, so the next toggle starts afresh.
 */
#include "features/media/voice_transcriptions.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/ops/transcription_ops.h"
#include "data/providers.h"

namespace tolm {

Transcriptions::Transcriptions(Ask ask, std::shared_ptr<Clock> clock) : ask_(std::move(ask)), clock_(std::move(clock)) {}

std::optional<TranscriptState> Transcriptions::entry(const QString& eventId) const {
    const auto it = state().find(eventId);
    if (it == state().end()) return std::nullopt;
    return it->second;
}

void Transcriptions::put(const QString& eventId, std::optional<TranscriptState> next) {
    auto map = state();
    if (next) map[eventId] = *next;
    else map.erase(eventId);
    setState(std::move(map));
}

QCoro::Task<void> Transcriptions::gap() {
    auto waited = std::make_shared<Completion<void>>();
    // The lambda shares the completion, which stays valid even if this coroutine ends before the
    // timer fires.
    auto timer = clock_->startTimer(kPollGap, [waited] { waited->complete(); });
    auto wait = waited->wait();
    co_await tasks_.run(std::move(wait));
}

QCoro::Task<void> Transcriptions::toggle(QString chatId, QString eventId) {
    if (const auto e = entry(eventId)) {
        if (e->open) put(eventId, e->withOpen(false));
        else if (e->done) put(eventId, e->withOpen(true));
        // Closed while still being fetched: the loop goes on by itself.
        co_return;
    }
    // Put before the first ask, so a second toggle during the fetch finds this entry and starts no
    // second loop.
    put(eventId, TranscriptState{true, true, QString(), false});
    co_await poll(std::move(chatId), std::move(eventId));
}

QCoro::Task<void> Transcriptions::poll(QString chatId, QString eventId) {
    try {
        for (int answers = 1;; ++answers) {
            const Transcription answer = co_await tasks_.run(ask_(chatId, eventId));
            // Read again after the wait, since the transcript may have been closed meanwhile; a
            // fixed true here would reopen it.
            const auto now = entry(eventId);
            const bool open = now ? now->open : true;
            if (answer.done) {
                put(eventId, TranscriptState{open, false, answer.text, true});
                co_return;
            }
            put(eventId, TranscriptState{open, true, answer.text, false});
            // Checked before the gap, so 240 unfinished answers have 239 gaps between them, 358.5
            // s of waiting. The throw lands in the ChatException branch below, which removes the
            // entry.
            if (answers >= kMaxAnswers)
                throw ChatException(ChatError::transcriptionFailed, QStringLiteral("transcribe: no end"));
            co_await gap();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        put(eventId, std::nullopt);
        throw;
    } catch (const std::exception& e) {
        put(eventId, std::nullopt);
        throw ChatException(ChatError::transcriptionFailed, QStringLiteral("transcribe: ") + QString::fromUtf8(e.what()));
    }
}

const NotifierProvider<Transcriptions> transcriptionsProvider(
    QStringLiteral("transcriptionsProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // The service is read once per request: a new sign-in brings a new one.
        Transcriptions::Ask ask = [container](QString chatId, QString eventId) {
            return container->read(chatServiceProvider)->transcription().transcribe(std::move(chatId), std::move(eventId));
        };
        return std::make_shared<Transcriptions>(std::move(ask), ref.read(clockProvider));
    });

} // namespace tolm
