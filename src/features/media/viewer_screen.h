#pragma once
// The full-screen viewer of a chat's photos and videos, laid over the
// window: it pages through the chat's media in time order (ViewerSet, with
// the gestures of ViewerPager), shows the sender, the date, the counter and
// the caption of the item on screen, offers the viewer menu, and on the
// desktop two arrows. Pictures show the opener's preview at once, then the
// smaller copy, then the full picture, each decoded off the UI thread at no
// more than the window's size (three times that for the zoomed page); bytes
// that are no picture, or a header naming too many pixels, show the broken
// picture mark. Only the page on screen and its neighbours keep their bytes
// and decoded pictures. Actions on the chat go back through the opener's
// callback after the viewer closes. The viewer fades in over 200 ms when it
// opens and out when it closes (letting the pointer through to the chat
// meanwhile); its bars fade the same way when a tap shows or hides them.
// Two fingers on a touch screen or a touchpad's pinch zoom the picture.
// Element keys: "image-viewer", "viewer-close", "viewer-menu", "viewer-name",
// "viewer-date", "viewer-counter", "viewer-caption", "viewer-prev",
// "viewer-next"; the menu's entries "viewer-menu-" + save, saveAs, copy,
// showInChat, reply, forward, share, delete.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/media/viewer_pager.h"
#include "features/media/viewer_set.h"
#include "widgets/glyph_font.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;

namespace tolm {

class AnimationTicker;
class ChatService;
class Clock;
class DesktopFileActions;
class FileOpener;
class GlyphButton;
class MediaSaver;
class TimerHandle;
class VideoPlayback;
class ViewerVideo;
class Worker;

// The icon of a viewer menu entry, from the app's icon set.
Glyph viewerMenuGlyph(const QString& key);

class MediaOps;
class SharedMediaOps;
class TimelineOps;
class VideoStreamOps;

// The chat service's groups a viewer reads: none, a viewer of its one picture.
struct ViewerGroups {
    GroupRef<TimelineOps> timeline;
    GroupRef<MediaOps> media;
    GroupRef<SharedMediaOps> sharedMedia;
    GroupRef<VideoStreamOps> videoStreams;  // none: videos are downloaded before they play

    static ViewerGroups of(const std::shared_ptr<ChatService>& service);
};

struct ImageViewerUses {
    ViewerGroups groups;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<AnimationTicker> ticker;  // none: the window's
    std::shared_ptr<MediaSaver> saver;             // none: no save entry
    std::shared_ptr<DesktopFileActions> fileActions;  // none: no save-as and copy entries
    std::shared_ptr<VideoPlayback> playback;  // none: video pages show their still only
    std::shared_ptr<FileOpener> opener;       // none: a video that cannot play is not offered elsewhere
};

// What the shared-media grid of a chat's info page has read so far: the
// viewer opened from a tile pages through it and reads on from its token.
struct ViewerSeed {
    std::vector<ChatMessagePtr> messages;  // newest first
    std::optional<QString> next;
    bool allRead = false;
};

struct ImageViewerOpen {
    QString chatId;
    QString eventId;
    ChatMessagePtr opened;            // the message, when the opener has it
    std::optional<QByteArray> preview;  // the bytes the opener shows
    // The opener's answer to the chat's actions; none: they are not offered.
    std::function<void(ViewerAction, QString eventId)> onAction;
    bool play = false;  // a video opened at plays at once
    bool alone = false;  // the opened message only (a GIF): no paging, no history
    std::optional<ViewerSeed> seed;

    // Opened at message of chatId: a video plays at once, a GIF plays alone.
    static ImageViewerOpen at(const QString& chatId, const ChatMessagePtr& message);
};

class ImageViewerScreen : public QWidget {
    Q_OBJECT
public:
    // Lays itself over window (following its size) and takes the focus.
    ImageViewerScreen(ImageViewerUses uses, ImageViewerOpen open, QWidget* window);
    ~ImageViewerScreen() override;

    // The menu's chooser; tests answer instead of the popup menu.
    using MenuChooser = std::function<std::optional<QString>(const QStringList& keys)>;
    void setMenuChooser(MenuChooser choose) { chooseMenu_ = std::move(choose); }

    const ViewerSet& set() const { return set_; }
    const QString& current() const { return current_; }
    ViewerPager& pager() { return *pager_; }
    bool barsShown() const { return barsShown_ && !dragging_; }
    // The menu's entries for the item on screen, in order.
    QStringList menuKeys() const;
    // Runs a menu entry for the item on screen.
    void choose(const QString& key);
    void close();
    // Closed: the fade out runs, then the screen goes.
    bool closing() const { return closing_; }

    // The fades: the whole screen's (0 while it opens, back to 0 as it
    // closes) and the bars'; each moves by 1 in 200 ms on the frame ticker.
    double shownOpacity() const { return shownOpacity_; }
    double barsOpacity() const { return barsOpacity_; }
    bool fading() const { return fadeFrames_.active(); }
    // What a page shows, for tests and pictures.
    enum class PageLook { spinner, picture, broken, video };
    PageLook lookOf(const QString& eventId) const;
    std::optional<QSize> pictureSize(const QString& eventId) const;
    // Pages whose bytes or pictures are held.
    std::size_t heldPages() const { return pages_.size(); }
    // History reads and decodes still running.
    bool busy() const { return reading_ || decodes_ > 0 || loads_ > 0; }
    // The playback of the video page on screen; none without a playback.
    ViewerVideo* video() const { return video_; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QByteArray source;
        bool full = false;
        QImage image;
        QSize imageBox;   // the box the image was decoded for
        bool broken = false;
        bool started = false;
        bool decoding = false;
        quint64 generation = 0;
    };

    void takeMessages(const MessageList& messages);
    void rebuild();
    void onIndex(int j);
    void keepPages();
    void ensurePage(int j);
    QSize boxFor(const QString& id) const;
    void showBytes(const QString& id, QByteArray bytes, bool full);
    void decode(const QString& id);
    QCoro::Task<void> loadPicture(QString id, bool video, bool thumbnail);
    QCoro::Task<void> decodeTask(QString id, quint64 generation, QByteArray bytes, QSize box);
    QCoro::Task<void> readOn();
    // whole: download the file even where a stream is offered.
    QCoro::Task<void> startVideo(QString id, bool whole = false);
    QCoro::Task<void> offerElsewhere(QString path);
    bool currentIsVideo() const;
    QCoro::Task<void> save(QString id);
    QCoro::Task<void> saveAs(QString id);
    QCoro::Task<void> copy(QString id);
    struct SavedFile {
        QString path, name, type;
    };
    QCoro::Task<std::optional<SavedFile>> fileOf(QString id);
    ChatMessagePtr messageOf(const QString& id) const;
    void toChat(ViewerAction action);
    void openMenu();
    void placeBars();
    void paintPage(QPainter& painter, int j, const QRectF& box) const;
    // The picture's own size, unzoomed and in window pixels.
    QSizeF ownSizeOf(const QString& id, const QImage& image) const;
    std::vector<QWidget*> barWidgets() const;
    void fade();
    void stepFades(double elapsedMs);
    void applyFades();
    // A pinch of two fingers: begins, moves to a scale since its start, ends.
    void pinchBegin(QPointF centre);
    void pinchTo(QPointF centre, double scale);
    void pinchEnd();

    ImageViewerUses uses_;
    ImageViewerOpen open_;
    QPointer<QWidget> window_;
    ViewerSet set_;
    QString current_;
    std::unique_ptr<ViewerPager> pager_;
    std::map<QString, QSizeF> sizes_;
    std::map<QString, Page> pages_;
    std::shared_ptr<MessageListFeed> feed_;
    Subscription feedSub_;
    const MessageList* lastMessages_ = nullptr;
    bool barsShown_ = true;
    bool dragging_ = false;
    bool zoomed_ = false;
    bool reading_ = false;
    int misses_ = 0;
    int decodes_ = 0;
    quint64 nextGeneration_ = 0;
    int loads_ = 0;
    bool closing_ = false;
    AnimationTicker* ticker_ = nullptr;
    double shownOpacity_ = 0;
    double barsOpacity_ = 1;
    Subscription fadeFrames_;
    std::optional<double> pinchScale_;  // set while a pinch runs
    QPointF pinchAt_;
    // The pointer of a gesture.
    std::optional<QPointF> pressAt_;
    QPointF lastAt_;
    QPointF velocity_;
    quint64 lastTime_ = 0;
    std::unique_ptr<TimerHandle> tapTimer_;
    MenuChooser chooseMenu_;
    GlyphButton* close_ = nullptr;
    GlyphButton* menu_ = nullptr;
    GlyphButton* prev_ = nullptr;
    GlyphButton* next_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* caption_ = nullptr;
    ViewerVideo* video_ = nullptr;
    std::unique_ptr<Worker> decoder_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
