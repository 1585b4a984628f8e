#pragma once
// What reaches an open chat's rows from the media layer: GIFs that play
// while their rows are in view (their files fetched or found on this
// device, or waiting for a tap), animated stickers unpacked off the UI
// thread into the shared Lottie library, and the rings of downloads in
// flight and of files being opened. Everything stops while the chat is not
// on screen in the window the user works in, and follows the media policy
// (power saving turns GIF autoplay and sticker motion off there).

#include "base/feed.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "data/models.h"
#include "features/chat/message_row.h"
#include "features/media/media_policy.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class AnimationBudget;
class AttachmentDownloads;
class ByteCache;
class GifMovies;
class LottieLibrary;
class MediaOps;

namespace bubble {
class BubbleListView;
}

class ConversationMedia : public QObject {
    Q_OBJECT
public:
    struct Uses {
        MediaOps* media = nullptr;
        std::shared_ptr<AttachmentDownloads> downloads;  // none: GIFs only from this device, no rings
        std::shared_ptr<ByteCache> stickers;             // none: stickers stay still
        std::shared_ptr<LottieLibrary> library;
        std::shared_ptr<AnimationBudget> budget;
        // The shown message of an event id, or none.
        std::function<ChatMessagePtr(const QString& eventId)> find;
        int maxGifs = 8;  // GIFs playing at once
    };

    ConversationMedia(bubble::BubbleListView& list, QString chatId, Uses uses, MediaPolicy policy,
                      QObject* parent = nullptr);
    ~ConversationMedia() override;

    void setPolicy(const MediaPolicy& policy);
    const MediaPolicy& policy() const { return policy_; }
    // The chat is on screen in the active window; otherwise nothing moves.
    void setWatching(bool watching);
    bool watching() const { return watching_; }
    // The rows changed: what came into view may start.
    void refresh();
    // A row left the view: an automatic download for it stops.
    void released(const QString& eventId);

    // A tap on a GIF: true when it waited for one (it now loads and plays).
    bool askGif(const QString& eventId);
    bool gifAsking(const QString& eventId) const;
    // The local file a GIF plays from, once known.
    std::optional<QString> gifPath(const QString& eventId) const;

    // A file being fetched to be opened: the ring in its disc.
    void setFileProgress(const QString& eventId, std::optional<double> fraction);
    // Its fraction while one is in flight (0 until the first report).
    std::optional<double> progress(const QString& eventId) const;

    // The unpacked animation of a sticker message, once it is.
    std::optional<QByteArray> stickerAnimation(const QString& eventId);
    bool stickerFailed(const QString& eventId) const { return stickerFailed_.count(eventId) > 0; }

    GifMovies& movies() { return *movies_; }
    // The states the rows are drawn with now.
    bubble::MediaStates states() const;

private:
    void push();
    void placeAll();
    std::optional<QString> gifFile(const QString& eventId);
    void startGif(const QString& eventId, bool asked);
    QCoro::Task<void> nextTurn();
    QCoro::Task<void> downloadGif(QString eventId, bool asked);
    QCoro::Task<void> findGif(QString eventId);
    bool stickerMoving(const QString& eventId);
    std::optional<QByteArray> stickerBytes(const QString& eventId);
    QCoro::Task<void> loadSticker(QString eventId);

    bubble::BubbleListView& list_;
    QString chatId_;
    Uses uses_;
    MediaPolicy policy_;
    bool watching_ = true;
    std::unique_ptr<GifMovies> movies_;
    std::map<QString, QString> gifPaths_;
    std::set<QString> gifResolving_;
    std::set<QString> gifAsking_;   // not on this device, and it does not load by itself
    std::set<QString> gifAsked_;    // the user tapped it
    std::set<QString> gifSettled_;  // its download failed: the still stays
    std::set<QString> gifShown_;    // counted as shown in the downloads registry
    std::map<QString, double> fileProgress_;
    std::set<QString> stickerLoading_;
    std::set<QString> stickerFailed_;
    std::set<QString> stickerStill_;  // a picture or a video sticker: nothing to unpack
    Subscription downloadsWatch_;
    std::unique_ptr<Worker> unpacker_;  // made at the first animated sticker
    TaskScope tasks_;                   // last: cancelled first
};

} // namespace tolm
