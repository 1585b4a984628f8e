#pragma once
// The top of an open chat: the header with its title and commands.
// Element keys: "chat-header-bar" (the bar), "chat-back", "chat-avatar",
// "chat-header" (the title area), "chat-title", "chat-status",
// "chat-header-verified", "chat-search", "chat-call", "chat-info",
// "chat-more".

#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/stories/story_avatar_ring.h"

#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace tolm {

class AppLocalizations;
class ChatAvatar;
class GlyphButton;
class VerifiedBadge;

// What a chat's status line reads besides the chat's row.
struct ChatStatusFacts {
    // The partner's presence (own-network direct chats); none until received.
    std::optional<UserPresence> presence;
    QDateTime now;
    // A Telegram direct chat whose bot info is known.
    bool telegramBot = false;
    // The subtitle of a Telegram group's info, when known.
    std::optional<QString> telegramSubtitle;
    ServiceAccountIds ids;
};

struct ChatStatusLine {
    std::optional<QString> text;
    bool highlighted = false;  // typing and online
    bool operator==(const ChatStatusLine&) const = default;
};

// The status line under a chat's title: typing, then what the chat is.
ChatStatusLine chatStatusLine(const ChatSummary& summary, const AppLocalizations& l10n, const ChatStatusFacts& facts);

// The chat's avatar, title and status line (or the connection state), the
// verified mark, the way back, search, call, info and the "More" menu. A
// command the owner does not offer leaves its button out; the "More" button
// shows once the chat is known and is not the saved messages.
class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(QWidget* parent = nullptr);

    // The chat as the list knows it; until then the title the opener knew.
    void showChat(const ChatSummary* chat, const std::optional<QString>& knownTitle);
    void setBackShown(bool shown);
    // Which commands the owner offers.
    void setOffers(bool search, bool call, bool info);
    // The connection state (none: not yet known, taken as connected).
    void setConnection(std::optional<ConnectionStatus> status);
    void setStatusFacts(ChatStatusFacts facts);
    void setVerified(bool verified, const QString& label);
    // The avatar's picture and presence come through these groups.
    void setAvatarGroups(GroupRef<MediaOps> media, GroupRef<ProfileOps> profile) {
        media_ = std::move(media);
        profile_ = std::move(profile);
    }
    // The story ring around the avatar; without a container none.
    void setStoryRings(ChatStoryRings::Uses uses) {
        storyRings_ = std::move(uses);
        avatarFor_.clear();
        avatarSide_ = 0;
        rebuildAvatar();
    }
    StoryAvatarRing* storyRing() const { return ring_; }
    void restyle();

    QLabel* title() const { return title_; }
    QLabel* status() const { return status_; }
    const ChatStatusLine& statusLine() const { return line_; }

Q_SIGNALS:
    void backClicked();
    void searchClicked();
    // A click asks for a voice call, a secondary click for a video call.
    void callClicked(bool video);
    void infoClicked();
    // at: the screen point under the menu button.
    void menuClicked(QPoint at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuildAvatar();
    void applyLook();

    std::optional<ChatSummary> chat_;
    std::optional<QString> knownTitle_;
    std::optional<ConnectionStatus> connection_;
    ChatStatusFacts facts_;
    ChatStatusLine line_;
    bool backShown_ = false;
    bool offersSearch_ = false;
    bool offersCall_ = false;
    bool offersInfo_ = false;
    bool verified_ = false;
    QString verifiedLabel_;
    GroupRef<MediaOps> media_;
    GroupRef<ProfileOps> profile_;
    QString avatarFor_;
    std::optional<QString> avatarUrl_;
    int avatarSide_ = 0;

    QHBoxLayout* row_ = nullptr;
    GlyphButton* back_ = nullptr;
    QWidget* backGap_ = nullptr;
    QWidget* area_ = nullptr;
    QHBoxLayout* areaRow_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    QHBoxLayout* titleRow_ = nullptr;
    ChatStoryRings::Uses storyRings_;
    QWidget* avatarBox_ = nullptr;  // the avatar, or the ring holding it
    StoryAvatarRing* ring_ = nullptr;
    ChatAvatar* avatar_ = nullptr;
    QLabel* title_ = nullptr;
    VerifiedBadge* badge_ = nullptr;
    QLabel* status_ = nullptr;
    GlyphButton* search_ = nullptr;
    GlyphButton* call_ = nullptr;
    GlyphButton* info_ = nullptr;
    GlyphButton* menu_ = nullptr;
};

} // namespace tolm
