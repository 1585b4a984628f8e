#pragma once
// The chat service object and the list of its operation groups. Each
// group's interface is in its own header under data/ops/ (TimelineOps in
// data/ops/timeline_ops.h, ...), which includes this one: a file includes
// the headers of the groups it calls; data/chat_service.h includes them all.

#include "base/feed.h"
#include "data/chat_exception.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace tolm {

template <class T>
using FeedPtr = std::shared_ptr<Feed<T>>;

// Every group: its interface (Stem##Ops: SessionOps, ...), the accessor of
// ChatService that hands it out, and its list of operations.
#define TOLM_CHAT_GROUPS(GROUP) \
    GROUP(Session, session, TOLM_SESSION_OPS) \
    GROUP(Pusher, pushers, TOLM_PUSHER_OPS) \
    GROUP(ChatList, chatList, TOLM_CHAT_LIST_OPS) \
    GROUP(Folder, folders, TOLM_FOLDER_OPS) \
    GROUP(PinnedMessage, pinnedMessages, TOLM_PINNED_MESSAGE_OPS) \
    GROUP(HistoryMark, historyMarks, TOLM_HISTORY_MARK_OPS) \
    GROUP(Draft, drafts, TOLM_DRAFT_OPS) \
    GROUP(Leaving, leaving, TOLM_LEAVING_OPS) \
    GROUP(Profile, profile, TOLM_PROFILE_OPS) \
    GROUP(Group, groups, TOLM_GROUP_OPS) \
    GROUP(Mute, mutes, TOLM_MUTE_OPS) \
    GROUP(OwnGroup, ownGroups, TOLM_OWN_GROUP_OPS) \
    GROUP(TelegramGroup, telegramGroups, TOLM_TELEGRAM_GROUP_OPS) \
    GROUP(TelegramFolder, telegramFolderLists, TOLM_TELEGRAM_FOLDER_OPS) \
    GROUP(TelegramBot, telegramBots, TOLM_TELEGRAM_BOT_OPS) \
    GROUP(TelegramStory, telegramStories, TOLM_TELEGRAM_STORY_OPS) \
    GROUP(NetworkLogin, networkLogins, TOLM_NETWORK_LOGIN_OPS) \
    GROUP(Contact, contacts, TOLM_CONTACT_OPS) \
    GROUP(Blocking, blocking, TOLM_BLOCKING_OPS) \
    GROUP(Privacy, privacy, TOLM_PRIVACY_OPS) \
    GROUP(Widget, widgets, TOLM_WIDGET_OPS) \
    GROUP(Directory, directory, TOLM_DIRECTORY_OPS) \
    GROUP(Admin, admin, TOLM_ADMIN_OPS) \
    GROUP(Agent, agent, TOLM_AGENT_OPS) \
    GROUP(Timeline, timeline, TOLM_TIMELINE_OPS) \
    GROUP(Media, media, TOLM_MEDIA_OPS) \
    GROUP(VideoStream, videoStreams, TOLM_VIDEO_STREAM_OPS) \
    GROUP(Transcription, transcription, TOLM_TRANSCRIPTION_OPS) \
    GROUP(Incoming, incoming, TOLM_INCOMING_OPS) \
    GROUP(Scheduled, scheduled, TOLM_SCHEDULED_OPS) \
    GROUP(Search, search, TOLM_SEARCH_OPS) \
    GROUP(SharedMedia, sharedMedia, TOLM_SHARED_MEDIA_OPS) \
    GROUP(Sticker, stickers, TOLM_STICKER_OPS) \
    GROUP(StickerCatalog, stickerCatalogs, TOLM_STICKER_CATALOG_OPS) \
    GROUP(Translation, translation, TOLM_TRANSLATION_OPS)

#define TOLM_FORWARD_GROUP(Stem, accessor, OPS) class Stem##Ops;
TOLM_CHAT_GROUPS(TOLM_FORWARD_GROUP)
#undef TOLM_FORWARD_GROUP

// The interface of one group (a group's header declares it from its list):
// each operation pure, but for those the interface answers itself.
// A default argument of an operation: the interface declares it; a file that
// expands the lists into out-of-line definitions redefines it as nothing.
#define TOLM_DEFAULT(...) = __VA_ARGS__
#define TOLM_CHAT_OPERATION(answer, name, params, ...) virtual auto name params -> __VA_ARGS__ TOLM_CHAT_PURE_##answer;
#define TOLM_CHAT_PURE_fails = 0
#define TOLM_CHAT_PURE_empty = 0
#define TOLM_CHAT_PURE_own
#define TOLM_CHAT_GROUP_INTERFACE(Stem, OPS) \
    class Stem##Ops { \
    public: \
        virtual ~Stem##Ops() = default; \
        OPS(TOLM_CHAT_OPERATION) \
    };

// The groups by their accessors' names.
enum class ChatGroup {
#define TOLM_GROUP_NAME(Stem, accessor, OPS) accessor,
    TOLM_CHAT_GROUPS(TOLM_GROUP_NAME)
#undef TOLM_GROUP_NAME
};

// The failure of an operation whose part is not built, or of asking for a
// group that is absent; its kind is unknown and its message names the
// operation or the group.
class NotBuiltYet final : public ChatException {
public:
    explicit NotBuiltYet(const char* operation);

    const QString& operation() const { return operation_; }

private:
    QString operation_;
};

// The one chat service object: it hands out every group. A derived service
// names the groups it answers with answerWith(); the others are absent.
class ChatService {
public:
    // Who answers each group; null: the group is absent.
    struct Answers {
#define TOLM_ANSWER_SLOT(Stem, accessor, OPS) Stem##Ops* accessor = nullptr;
        TOLM_CHAT_GROUPS(TOLM_ANSWER_SLOT)
#undef TOLM_ANSWER_SLOT
    };

    // A service where every group is absent.
    ChatService();
    virtual ~ChatService();
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    // The group; an absent one fails with NotBuiltYet naming it.
#define TOLM_GROUP_ACCESSOR(Stem, accessor, OPS) \
    Stem##Ops& accessor() const { return present(groups_.accessor, #accessor); }
    TOLM_CHAT_GROUPS(TOLM_GROUP_ACCESSOR)
#undef TOLM_GROUP_ACCESSOR

    // Whether a part answers the group; a screen offers no control whose
    // group is absent.
    bool offers(ChatGroup group) const;

protected:
    // Puts the given groups in place; the others keep what they had.
    void answerWith(const Answers& answers);

private:
    template <class G>
    static G& present(G* group, const char* name) {
        if (!group) absent(name);
        return *group;
    }
    [[noreturn]] static void absent(const char* name);

    Answers groups_;
};

// Told when the head of a chat's sending queue waited too long and was let
// go. Each service is given its own where it is made; the process entry
// points it at the error log.
using SendQueueStallHook = std::function<void(std::exception_ptr error, const QString& stack)>;

} // namespace tolm
