#pragma once
// Translation of message texts and transcription of voice and video messages
// through the chat service: both hand their requests to the clients the core
// owns, inside the service's error guard.

#include "data/matrix/part.h"
#include "data/ops/transcription_ops.h"
#include "data/ops/translation_ops.h"

#include <QString>

namespace tolm::matrix_service {

class Translations final : public Part, public TranslationOps {
public:
    explicit Translations(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    QCoro::Task<Translation> translate(QString text, QString to) override;
};

class Transcripts final : public Part, public TranscriptionOps {
public:
    explicit Transcripts(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    // An address that is not an mxc address: transcriptionFailed.
    QCoro::Task<Transcription> transcribeMedia(QString mxc) override;
    // The message's unencrypted attachment; an encrypted one or one without
    // an mxc address: transcriptionFailed.
    QCoro::Task<Transcription> transcribe(QString chatId, QString eventId) override;

private:
    QCoro::Task<Transcription> ofMedia(QString mxc);
    QCoro::Task<Transcription> ofMessage(QString chatId, QString eventId);
};

} // namespace tolm::matrix_service
