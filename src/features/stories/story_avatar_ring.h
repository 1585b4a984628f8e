#pragma once
// A chat's avatar inside the story ring of the chat's story peer: the
// Telegram peer whose chat is this chat and that has live stories now, in
// the strip the story lookups choose for the chat's account. The chat list paints the ring into its rows through
// ChatStoryRings; headers put the avatar inside a StoryAvatarRing, which a
// tap opens the viewer from. Element key, while ringed:
// "story-avatar-ring-<chat id>".

#include "base/feed.h"
#include "data/stories/story_lookups.h"
#include "data/models.h"
#include "data/telegram/telegram_stories.h"
#include "features/stories/story_rings.h"
#include "features/stories/story_viewer_entry.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class Clock;
class ProviderContainer;

struct RingedStoryPeer {
    std::optional<QString> account;  // the strip's login; none: the default one
    TelegramStoryPeer peer;          // only its live stories

    bool operator==(const RingedStoryPeer&) const = default;
};

// What the viewer is opened with for a ringed chat: that peer alone, at its
// first unread story.
StoryViewerOpen storyViewerOpenOf(const RingedStoryPeer& peer);
// The ring around an avatar of rect in the theme's colours; read arcs take
// their colour from background.
StoryRingPainter chatRingPainter(std::vector<StoryArc> arcs, const QRectF& rect, bool dark,
                                 const QColor& background);

// The story peers of the chats one screen shows. It follows the strips of
// the accounts it was asked about and tells when one changed.
class ChatStoryRings {
public:
    struct Uses {
        ProviderContainer* container = nullptr;  // none: no chat has a ring
        std::shared_ptr<Clock> clock;            // none: the system's
        StoryViewerOpener open;
    };

    explicit ChatStoryRings(Uses uses);
    ~ChatStoryRings();
    ChatStoryRings(const ChatStoryRings&) = delete;
    ChatStoryRings& operator=(const ChatStoryRings&) = delete;

    bool enabled() const { return uses_.container != nullptr; }
    std::optional<RingedStoryPeer> peerOf(const ChatSummary& chat);
    // Opens the viewer on the chat's peer; false when the chat has none.
    bool open(QWidget* from, const ChatSummary& chat);
    // Called after any followed strip changed.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    // The strip's live peers, kept until a strip change or the first expiry.
    struct Shown {
        TelegramStories strip;
        std::vector<TelegramStoryPeer> peers;
        QDateTime until;  // invalid: nothing expires
        bool fresh = false;
    };
    const std::vector<TelegramStoryPeer>& shown(const std::optional<QString>& account);
    // The accounts of the folders that carry stories, followed from the first ask.
    const std::vector<std::optional<QString>>& folders();
    QDateTime now() const;

    Uses uses_;
    std::map<std::optional<QString>, Subscription> followed_;
    std::map<std::optional<QString>, Shown> strips_;
    std::optional<std::vector<std::optional<QString>>> folders_;
    Subscription foldersListen_;
    std::function<void()> changed_;
    bool asking_ = false;
};

ChatStoryRings::Uses chatStoryRingsUsesOf(ProviderContainer& container);

// An avatar made by the caller at the side it is given, ringed while the
// chat has a story peer: the avatar shrinks inside the ring and the square
// becomes an "Open stories" button. Without a peer the avatar shows as it is
// and takes no taps here.
class StoryAvatarRing : public QWidget {
    Q_OBJECT
public:
    using AvatarMaker = std::function<QWidget*(int side, QWidget* parent)>;

    StoryAvatarRing(ChatStoryRings::Uses uses, int size, AvatarMaker avatar, QWidget* parent = nullptr);
    ~StoryAvatarRing() override;

    void setChat(const ChatSummary& chat);
    // The background the read arcs are made from; none: the theme's.
    void setRingColour(std::optional<QColor> colour);
    bool ringed() const { return peer_.has_value(); }
    const std::optional<RingedStoryPeer>& peer() const { return peer_; }
    QWidget* avatar() const { return avatar_; }
    // As a tap does.
    void openStories();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshRing(bool force);

    ChatStoryRings rings_;
    int size_;
    AvatarMaker make_;
    std::optional<ChatSummary> chat_;
    std::optional<QColor> ringColour_;
    std::optional<RingedStoryPeer> peer_;
    QWidget* avatar_ = nullptr;
    std::optional<bool> avatarRinged_;
};

} // namespace tolm
