#pragma once
// Voice notes and round videos turned into text on demand: per message
// whether its transcript is open, still being fetched, its text so far and
// whether that text is final. One toggle asks the service, then asks again
// 1.5 s apart while the answer is not final, at most 240 times.

#include "base/clock.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/directory.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

struct TranscriptState {
    bool open = false;
    bool loading = false;
    QString text;
    bool done = false;

    bool operator==(const TranscriptState&) const = default;
    // The text area shows: open, with a final text or some text so far.
    bool shown() const { return open && (done || !text.isEmpty()); }
    TranscriptState withOpen(bool value) const {
        TranscriptState out = *this;
        out.open = value;
        return out;
    }
};

class Transcriptions final : public Notifier<std::map<QString, TranscriptState>> {
public:
    // One answer of the service for a message.
    using Ask = std::function<QCoro::Task<Transcription>(QString chatId, QString eventId)>;
    static constexpr int kMaxAnswers = 240;
    static constexpr std::chrono::milliseconds kPollGap{1500};

    Transcriptions(Ask ask, std::shared_ptr<Clock> clock);

    // Opens or closes the transcript, fetching it the first time; fails
    // with a ChatException (the entry removed) when it cannot be had.
    QCoro::Task<void> toggle(QString chatId, QString eventId);
    std::optional<TranscriptState> entry(const QString& eventId) const;

private:
    void put(const QString& eventId, std::optional<TranscriptState> next);
    QCoro::Task<void> poll(QString chatId, QString eventId);
    QCoro::Task<void> gap();

    Ask ask_;
    std::shared_ptr<Clock> clock_;
    TaskScope tasks_;  // last: cancelled first
};

// Over the chat service's transcription call; lives as long as the app.
extern const NotifierProvider<Transcriptions> transcriptionsProvider;

} // namespace tolm
