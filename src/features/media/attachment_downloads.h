#pragma once
// The app-wide registry of attachment downloads in flight: one download per
// message however many views ask for it, its progress for the views to
// draw, whether the user asked for it or the media policy started it, and
// the cancel of an automatic download that no view shows any more.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/models.h"
#include "features/media/media_policy.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class MediaOps;

struct AttachmentLoad {
    double progress = 0;  // 0..1; 0 until the first report
    bool asked = false;   // the user asked for it (not the auto-download)

    bool operator==(const AttachmentLoad&) const = default;
    AttachmentLoad withProgress(double value) const { return {value, asked}; }
    AttachmentLoad withAsked(bool value) const { return {progress, value}; }
};

class AttachmentDownloads {
public:
    using State = std::map<QString, AttachmentLoad>;  // by event id, the downloads in flight

    explicit AttachmentDownloads(MediaOps& media);
    ~AttachmentDownloads();
    AttachmentDownloads(const AttachmentDownloads&) = delete;
    AttachmentDownloads& operator=(const AttachmentDownloads&) = delete;

    // Replaced on every change; starts empty.
    Feed<State>& state() { return state_; }
    std::optional<AttachmentLoad> entry(const QString& eventId) const;

    // The local path of the message's file, or none when it could not be
    // had (cancelled, or the chat service failed). A second call while the
    // file is on its way shares the first download; asked marks it as the
    // user's. Failures that are not the chat service's reach every caller.
    QCoro::Task<std::optional<QString>> load(QString chatId, QString eventId, bool asked = false);
    // Stops the message's download if one is in flight.
    void cancel(const QString& eventId);
    // The last download of the message failed (not cancelled): the view
    // offers to try again, which is a load the user asked for.
    bool failed(const QString& eventId) const { return failed_.count(eventId) > 0; }
    // How the last download of the message failed, for a caller that tells it.
    std::optional<ChatError> failure(const QString& eventId) const {
        const auto it = failed_.find(eventId);
        return it == failed_.end() ? std::nullopt : std::optional<ChatError>(it->second);
    }
    QCoro::Task<std::optional<QString>> retry(QString chatId, QString eventId);

    // A view shows the message / no longer does; the calls pair. When the
    // last view goes, an automatic download stops; an asked one runs on.
    void show(const QString& eventId);
    void hide(const QString& eventId);

    // Starts the download a message gets by itself under the policy
    // (pictures with downloadPhotos; videos, GIFs and round videos within
    // the video limit); true when one runs. Files and voice notes wait for
    // a tap.
    bool autoLoad(const QString& chatId, const ChatMessage& message, const MediaPolicy& policy);
    static bool loadsByItself(const ChatMessage& message, const MediaPolicy& policy);

private:
    struct Flight;
    QCoro::Task<void> run(QString chatId, QString eventId, std::shared_ptr<Flight> flight);
    void put(const QString& eventId, std::optional<AttachmentLoad> load);

    MediaOps& media_;
    Feed<State> state_{State{}};
    std::map<QString, std::shared_ptr<Flight>> flights_;
    std::map<QString, int> shown_;
    std::map<QString, ChatError> failed_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
