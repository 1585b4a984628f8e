/*
 * Hands texts to the translation client and media addresses to the transcription client, with each
 * public call running inside the core's guard. A message is first looked up and reduced to its
 * media address, then takes the same path as a bare address. Requests that cannot be served end in
 * an exception before the transcription client is called.
 */
#include "data/matrix/speech_parts.h"

#include "base/json_read.h"
#include "data/matrix/core.h"
#include "data/transcription_client.h"
#include "data/translation_client.h"
#include "matrix_client/client.h"
#include "matrix_client/event.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"

namespace tolm::matrix_service {

QCoro::Task<Translation> Translations::translate(QString text, QString to) {
    auto action = [this, text, to]() { return core.translation().translate(text, to); };
    auto guarded = core.guard<Translation>(std::move(action));
    co_return co_await std::move(guarded);
}

// Has no guard of its own, because both callers already run inside one.
QCoro::Task<Transcription> Transcripts::ofMedia(QString mxc) {
    if (!mx::MxcUri::parse(mxc))
        throw ChatException(ChatError::transcriptionFailed, QStringLiteral("transcribe: not a media address"));
    auto call = core.transcription().transcribe(mxc);
    co_return co_await std::move(call);
}

QCoro::Task<Transcription> Transcripts::transcribeMedia(QString mxc) {
    auto action = [this, mxc]() { return ofMedia(mxc); };
    auto guarded = core.guard<Transcription>(std::move(action));
    co_return co_await std::move(guarded);
}

// Each check throws the same error code with its own text, so the text tells which one failed.
QCoro::Task<Transcription> Transcripts::ofMessage(QString chatId, QString eventId) {
    mx::RoomPtr room = core.room(chatId);
    auto find = core.findEvent(room, eventId);
    const mx::EventPtr event = co_await core.tasks().run(std::move(find));
    if (!event) throw ChatException(ChatError::transcriptionFailed, QStringLiteral("transcribe: no such message"));
    const nlohmann::json content = event->shownContent();
    // The service cannot read an encrypted file, and is never handed its key.
    if (content.contains("file"))
        throw ChatException(ChatError::transcriptionFailed, QStringLiteral("transcribe: encrypted"));
    // Only a missing address is caught here; one of another kind, such as an https address, passes
    // and is refused by the check in ofMedia.
    const auto url = json::text(content, "url");
    if (!url) throw ChatException(ChatError::transcriptionFailed, QStringLiteral("transcribe: no media address"));
    auto call = ofMedia(*url);
    co_return co_await std::move(call);
}

QCoro::Task<Transcription> Transcripts::transcribe(QString chatId, QString eventId) {
    // The ids are captured by value and passed on by value, so the running coroutine holds its own
    // copies.
    auto action = [this, chatId, eventId]() { return ofMessage(chatId, eventId); };
    auto guarded = core.guard<Transcription>(std::move(action), chatId);
    co_return co_await std::move(guarded);
}

} // namespace tolm::matrix_service
