#pragma once
// A person without a listed direct chat: a member of a Telegram chat or an
// own group, a message sender or a forward's origin. Shows the photo, the
// name, the presence or last-seen line, the network, the username, the
// directory id and the about text, and "Send Message", which starts (or
// finds) the direct chat and opens it.
// Element keys: "tg-member-card", "profile-avatar", "tg-member-write",
// "info-telegram", "info-username", "info-id", "info-about".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/directory.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/stories/profile_stories.h"
#include "features/telegram_manage/run_manage.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace tolm {

class AppLocalizations;
class ChatListOps;
class Clock;
class DirectoryOps;
class GroupedScaffold;
class GroupedList;
class MediaOps;
class PageRebuild;
class ProfileOps;
class ProviderContainer;
struct Section;

// The page's shared-media section for a Telegram person (no chat: only its
// stories tab); made by the chat info page's section, so the app binds it.
// Empty, or none made: the page has no such section.
using PersonSharedMedia =
    std::function<QWidget*(const std::optional<StoryAuthorKey>& author, QScrollArea* list, QWidget* parent)>;
extern const Provider<PersonSharedMedia> personSharedMediaProvider;

struct TelegramPersonOpen {
    TelegramMember member;
    TelegramMemberProfile profile;
    bool listed = false;    // from the chat's member list: its status is meaningful
    bool canWrite = false;  // offers "Send Message"
    std::optional<QString> account;
};

// What the page shows, from what it was given and what arrived.
struct TelegramPersonView {
    QString name;
    std::optional<QString> avatar;
    std::optional<QString> status;
    bool online = false;
    std::optional<ChatNetwork> network;  // none: the own network
    std::optional<QString> handle;
    std::optional<std::int64_t> id;
    QString about;

    bool operator==(const TelegramPersonView&) const = default;
};
TelegramPersonView telegramPersonView(const AppLocalizations& l10n, const TelegramPersonOpen& open,
                                      const std::optional<UserProfile>& loaded,
                                      const std::optional<UserPresence>& presence,
                                      const std::optional<UserIdentity>& identity, const QDateTime& now);

class TelegramPersonScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Empty groups: the page shows what it was given, "Send Message" fails.
        GroupRef<ProfileOps> profile;
        GroupRef<DirectoryOps> directory;
        GroupRef<ChatListOps> chatList;
        GroupRef<MediaOps> media;
        std::shared_ptr<Clock> clock;
        ManageUses manage;
        std::function<void(QWidget* from, const QString& roomId, const std::optional<QString>& title)> openChat;
        std::function<void(QWidget* from, const Section& section)> openSection;
        // The person's story ring; without a container no ring.
        ProfileStoriesUses stories;
        PersonSharedMedia sharedMedia;
    };

    TelegramPersonScreen(Uses uses, TelegramPersonOpen open, QWidget* parent = nullptr);
    ~TelegramPersonScreen() override;

    const TelegramPersonOpen& opened() const { return open_; }
    TelegramPersonView view() const;
    bool busy() const { return busy_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    void rebuildNow();
    // "Send Message": one direct chat however often it is pressed.
    void write();

private:
    void rebuild();
    void close();
    QCoro::Task<void> loadPerson();
    QCoro::Task<void> loadIdentity();
    QCoro::Task<void> writing();

    Uses uses_;
    TelegramPersonOpen open_;
    std::shared_ptr<Clock> clock_;
    std::optional<UserProfile> loaded_;
    std::optional<UserPresence> presence_;
    std::optional<UserIdentity> identity_;
    bool busy_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    PageRebuild* rebuild_ = nullptr;
    FeedPtr<std::optional<UserPresence>> presenceFeed_;
    Subscription presenceWatch_;
    TaskScope tasks_;
};

// The page's uses as the container holds them.
TelegramPersonScreen::Uses telegramPersonUses(ProviderContainer& container);

// Pushes the person page over from's stack (or opens it as a section).
void openTelegramPerson(QWidget* from, ProviderContainer& container, TelegramPersonOpen open);

} // namespace tolm
