#pragma once
// The information page of one chat, pushed over the conversation from its
// header or its "Info" entry. A direct chat shows the partner's profile (the
// name the user saved for them first, the presence or "last seen recently",
// username, id and about text, Chat and Mute), any other chat the group view
// (picture, title, member count, notifications switch, the members with
// their roles and the removal of those the user outranks, "Leave group");
// both end with the chat's shared media. It follows the chat's details live
// and closes back to the root page once the chat is gone.
// Element keys: "chat-info-screen", "profile-more", "profile-menu-edit",
// "profile-menu-block", "profile-menu-unblock", "profile-menu-delete",
// "profile-action-chat", "profile-action-sound", "profile-action-call",
// "profile-action-video", "info-telegram",
// "info-username", "info-id", "info-about", "info-rename", "mute-row",
// "mute-state", "mute-switch", "info-members", "info-leave", "info-loading",
// "info-link", "info-description", "info-edit".

#include "features/conversation/bot_start_bar.h"
#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/chat_feeds.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "data/mute_choice.h"
#include "data/directory.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/calls/call_entry.h"
#include "features/media/media_policy.h"
#include "features/stories/profile_stories.h"
#include "features/telegram_manage/member_actions.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QVBoxLayout;

namespace tolm {

class BlockingOps;
class ByteCache;
class ChatListOps;
class Clock;
class ContactOps;
class DirectoryOps;
class FileOpener;
class GroupOps;
class GroupedList;
class GroupedScaffold;
class LinkOpener;
class MediaOps;
class MemberListView;
class MessagePictures;
class MuteOps;
class PageRebuild;
class ProfileOps;
class ProviderContainer;
class SharedMediaOps;
class SharedMediaSection;
class BotProfileSection;
class TelegramGroupOps;
class TelegramMembersSection;
class ViewerOpener;
struct Section;

// An entry of a page menu: its element key, icon and text, and whether it
// takes the danger colour.
struct InfoMenuEntry {
    QString key;
    QString text;
    bool danger = false;
    bool operator==(const InfoMenuEntry&) const = default;
};

// "1 member", "5 members" by the joined (not merely invited) members.
QString chatInfoMemberCount(const QWidget* where, std::int64_t joined);

// What the info page of one chat reads, changes and opens; set by whoever
// opens it (chatInfoUsesOf) or a test. Without a service (empty groups) the
// page reads nothing and waits for the chat's details.
struct ChatInfoUses {
    GroupRef<GroupOps> groups;
    GroupRef<ContactOps> contacts;
    GroupRef<BlockingOps> blocking;
    GroupRef<ProfileOps> profile;
    GroupRef<DirectoryOps> directory;
    GroupRef<MuteOps> mutes;
    GroupRef<MediaOps> media;
    GroupRef<SharedMediaOps> sharedMedia;
    GroupRef<TelegramGroupOps> telegramGroups;
    // The chat's own login, which a tapped link opens through.
    GroupRef<ChatListOps> chatList;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ByteCache> thumbnails;
    Watched<MediaPolicy> mediaPolicy;
    std::shared_ptr<ViewerOpener> viewers;
    std::shared_ptr<FileOpener> fileOpener;
    std::shared_ptr<LinkOpener> linkOpener;
    // The bridge's view of the chat, and the same while it can be managed.
    Watched<AsyncValue<std::optional<TelegramChatInfo>>> telegramInfo;
    Watched<std::optional<TelegramChatInfo>> managedInfo;
    std::function<void(QWidget* from, const Section& section)> openSection;
    // True when the app took the link (openLinkInApp); else it goes outside.
    std::function<QCoro::Task<bool>(QWidget* context, QUrl url, std::optional<QString> account)> openLink;
    std::function<QCoro::Task<void>(QPointer<QWidget> from, QString chatId, QString name, QString userId,
                                    std::optional<QString> avatar)>
        senderProfile;
    // A managed chat's member menu (showTelegramMemberMenu) with the page's chooser.
    std::function<QCoro::Task<bool>(QPointer<QWidget> row, QString chatId, TelegramChatInfo info,
                                    TelegramMember member, MemberMenuChoose choose)>
        memberMenu;
    // The members section of Telegram chats and own groups.
    std::function<TelegramMembersSection*(const QString& chatId, QWidget* parent)> membersSection;
    // Calls of a direct chat; without a call service there are no call buttons.
    CallEntry calls;
    // A Telegram bot chat's bot: its section, stopped, restarted, its commands sent.
    BotStartUses bots;
    std::function<QCoro::Task<void>(QWidget* from, std::optional<QString> account, TelegramBotInfo bot, QString label)>
        addBotToGroup;
    // The story ring of a Telegram chat's avatar; without a container no ring.
    ProfileStoriesUses stories;
    // The grid of the peer's pinned stories for the shared-media section's
    // stories tab; empty: no stories tab.
    std::function<ProfileStoriesGrid*(const StoryAuthorKey& author)> storiesGrid;
};

// The page's uses for the chat as the container holds them; container must outlive them.
ChatInfoUses chatInfoUsesOf(ProviderContainer& container, const QString& chatId);

class ChatInfoScreen : public QWidget {
    Q_OBJECT
public:
    ChatInfoScreen(ChatInfoUses uses, QString chatId, QWidget* parent = nullptr);
    ~ChatInfoScreen() override;

    const QString& chatId() const { return chatId_; }
    const std::optional<ChatDetails>& details() const { return details_; }
    SharedMediaSection* sharedMedia() const { return shared_; }
    MemberListView* members() const { return members_; }
    // The members section of Telegram chats and own groups (none elsewhere).
    TelegramMembersSection* telegramMembers() const { return tgMembers_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    GroupedList* list() const { return list_; }
    bool closedOnce() const { return closed_; }

    // The entries of the direct partner's "More" menu, in order.
    std::vector<InfoMenuEntry> personMenuEntries() const;
    // Runs a menu entry by its key (the menu's answer).
    void runPersonEntry(const QString& key);
    // Builds the page from what it holds now.
    void rebuildNow();
    QCoro::Task<void> removeMember(ChatMember member);
    QCoro::Task<void> leave();
    QCoro::Task<void> rename();
    QCoro::Task<void> mute(MuteChoice choice, bool quiet);

    // Shows a menu of entries at a rectangle (global) and gives the chosen
    // key; the pop-up menu by default, tests answer themselves.
    std::function<std::optional<QString>(const std::vector<InfoMenuEntry>&, QRect)> chooseMenu;

private:
    void rebuild();
    void closePage();
    void offerStories(const std::optional<StoryAuthorKey>& author);
    QWidget* directBlocks(QWidget* parent);
    BotProfileSection* botSection(QWidget* parent);
    QWidget* groupBlocks(QWidget* parent);
    QString titleOf() const;
    QString partnerName() const;
    void loadPerson(const QString& userId);
    void openPersonMenu(QRect at);
    void openMuteMenu(QRect at);
    QCoro::Task<void> editContact();
    QCoro::Task<bool> run(QCoro::Task<void> action);
    void openMedia(const ChatMessagePtr& message);
    void openFile(const ChatMessagePtr& message);
    void followPartner();
    void askTelegramInfo();

    ChatInfoUses uses_;
    QString chatId_;
    std::optional<ChatDetails> details_;
    bool detailsSeen_ = false;
    std::map<QString, ContactName> contacts_;
    std::set<QString> blocked_;
    std::optional<UserPresence> presence_;
    std::optional<UserIdentity> identity_;
    std::optional<UserProfile> profile_;
    std::optional<TelegramChatInfo> telegramInfo_;
    std::optional<TelegramChatInfo> managed_;
    Subscription telegramWatch_;
    Subscription managedWatch_;
    bool telegramAsked_ = false;
    std::optional<QString> profileAskedFor_;
    std::optional<QString> watchedPartner_;
    bool closed_ = false;

    GroupedScaffold* scaffold_ = nullptr;
    GroupedList* list_ = nullptr;
    QWidget* top_ = nullptr;
    QVBoxLayout* topColumn_ = nullptr;
    SharedMediaSection* shared_ = nullptr;
    MemberListView* members_ = nullptr;
    TelegramMembersSection* tgMembers_ = nullptr;
    MessagePictures* pictures_ = nullptr;
    QWidget* actions_ = nullptr;
    PageRebuild* rebuild_ = nullptr;

    FeedPtr<std::optional<ChatDetails>> detailsFeed_;
    FeedPtr<std::map<QString, ContactName>> contactsFeed_;
    FeedPtr<std::set<QString>> blockedFeed_;
    FeedPtr<std::optional<UserPresence>> presenceFeed_;
    Subscription detailsWatch_;
    Subscription contactsWatch_;
    Subscription blockedWatch_;
    // The chat's row decides whether the call buttons show.
    std::shared_ptr<ChatRowsFeed> callChatsFeed_;
    Subscription callChatsWatch_;
    bool callable_ = false;
    Subscription presenceWatch_;
    TaskScope tasks_;
};

// Pushes the chat's info page over the page that holds from (its page
// stack), or opens it as a section where there is none.
void openChatInfo(QWidget* from, ProviderContainer& container, const QString& chatId);

} // namespace tolm
