#include "support/not_built.h"

#include <optional>
#include <type_traits>

namespace tolm {

namespace not_built {

// Recognises a task and exposes what it yields. The primary template has no Value, so code must
// check value before it names Value.
template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<QCoro::Task<T>> : std::true_type {
    using Value = T;
};

// Matches a shared pointer to a plain Feed; list feeds have their own trait because they need a
// key function to be built.
template <class T>
struct IsFeedPtr : std::false_type {};
template <class T>
struct IsFeedPtr<std::shared_ptr<Feed<T>>> : std::true_type {
    using Value = T;
};

// All three parameters of ListFeed are deduced, so a new container type still matches and does not
// fall through to the last branch of empty, which would answer a null pointer.
template <class T>
struct IsListFeedPtr : std::false_type {};
template <class R, class Key, class List>
struct IsListFeedPtr<std::shared_ptr<ListFeed<R, Key, List>>> : std::true_type {
    using Row = R;
    using Feed = ListFeed<R, Key, List>;
};
// A stand-in hands a working feed for each list the service has, whatever
// container the list is held in.
static_assert(IsListFeedPtr<std::shared_ptr<MessageListFeed>>::value
              && IsListFeedPtr<std::shared_ptr<ChatRowsFeed>>::value);

// Left undefined on purpose for other types: an operation that returns a reference to anything but
// a Feed or an EventStream fails to compile.
template <class S>
struct KeptValue;
template <class T>
struct KeptValue<Feed<T>> {
    using Value = T;
    // Tells Kept::get whether to pass a starting value to the constructor: a feed gets one, a
    // stream does not.
    static constexpr bool stream = false;
};
template <class T>
struct KeptValue<EventStream<T>> {
    using Value = T;
    static constexpr bool stream = true;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// One overloaded name for both row types lets empty build either list feed with the same lambda. A
// list with another row type needs an overload here.
QString rowKey(const ChatSummaryPtr& row) { return chatRowKey(row); }
QString rowKey(const ChatMessagePtr& message) { return messageKey(message); }

// The first value of a feed a stand-in keeps.
template <class T>
T startOf() {
    // A connection status starts as connecting; other feeds start from a value-initialised T.
    if constexpr (std::is_same_v<T, ConnectionStatus>) return ConnectionStatus::connecting;
    else return T{};
}

// Creates the object on the first call for an operation and returns the same one afterwards, so
// what a test puts into it reaches code that asked for it earlier. The cast back is unchecked: one
// operation name must always go with one S.
template <class S>
S& Kept::get(const char* operation) {
    auto& slot = kept_[operation];
    if (!slot) {
        if constexpr (KeptValue<S>::stream) slot = std::make_shared<S>();
        else slot = std::make_shared<S>(startOf<typename KeptValue<S>::Value>());
    }
    return *static_cast<S*>(slot.get());
}

// The co_return lines are never reached, but they make this a coroutine. The exception is
// therefore stored in the task and comes out when the caller awaits it, not at the call itself.
template <class T>
QCoro::Task<T> refused(const char* operation) {
    throw NotBuiltYet(operation);
    if constexpr (std::is_void_v<T>) co_return;
    else co_return T{};
}

// Finishes without suspending, so awaiting it yields T{} at once.
template <class T>
QCoro::Task<T> emptyTask() {
    if constexpr (std::is_void_v<T>) co_return;
    else co_return T{};
}

// Takes the Kept it does not use so that the macros can call fails and empty in the same way.
template <class R>
R fails(Kept&, const char* operation) {
    static_assert(IsTask<R>::value, "only an operation that completes later can fail");
    return refused<typename IsTask<R>::Value>(operation);
}

// Picks the mildest answer the type allows. Task<bool> completes with false, a shared feed pointer
// gets a new feed on each call, a reference gets the kept object, and a plain int is 0. The
// reference branch must come before the last one, since R{} cannot make a reference to a lasting
// object.
template <class R>
R empty(Kept& kept, const char* operation) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (IsTask<R>::value) {
        return emptyTask<typename IsTask<R>::Value>();
    } else if constexpr (IsListFeedPtr<R>::value) {
        using Row = typename IsListFeedPtr<R>::Row;
        return std::make_shared<typename IsListFeedPtr<R>::Feed>([](const Row& row) { return rowKey(row); });
    } else if constexpr (IsFeedPtr<R>::value) {
        using T = typename IsFeedPtr<R>::Value;
        // A feed of optionals is handed nullopt explicitly as its value; other feeds are default
        // constructed.
        if constexpr (IsOptional<T>::value) return std::make_shared<Feed<T>>(std::nullopt);
        else return std::make_shared<Feed<T>>();
    } else if constexpr (std::is_lvalue_reference_v<R>) {
        return kept.get<std::remove_reference_t<R>>(operation);
    } else {
        return R{};
    }
}

} // namespace not_built

// One shared stand-in of each group; the session is left null.
const ChatService::Answers& notBuiltGroups() {
    static const ChatService::Answers table = [] {
        ChatService::Answers answers;
// The accessor serves both as the name of the static object and as the member of Answers that
// points to it, so the two must match.
#define TOLM_NOT_BUILT_SLOT(Stem, accessor, OPS) \
    static NotBuilt##Stem accessor; \
    answers.accessor = &accessor;
        TOLM_CHAT_GROUPS(TOLM_NOT_BUILT_SLOT)
#undef TOLM_NOT_BUILT_SLOT
        answers.session = nullptr;
        return answers;
    }();
    return table;
}

// The stand-ins' operations, out of line so that a test that includes the
// stand-ins does not instantiate every operation's answer again. Defaults
// belong to the declarations.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#undef TOLM_DEFAULT
// C++ does not allow a default argument to be repeated in the definition, so defaults vanish while
// the lists are expanded here. The normal form is put back at the end of the file.
#define TOLM_DEFAULT(...)
// A list macro hands its operation no group, so each group's list is
// expanded below with TOLM_NOT_BUILT_CLASS naming its stand-in; a group
// missing here fails to link.
#define TOLM_NOT_BUILT_OPERATION(answer, name, params, ...) TOLM_NOT_BUILT_##answer(name, params, __VA_ARGS__)
// The return type comes last and variadic because a type such as std::pair<A, B> holds a comma and
// would otherwise split into two macro arguments.
#define TOLM_NOT_BUILT_fails(name, params, ...) \
    auto TOLM_NOT_BUILT_CLASS::name params -> __VA_ARGS__ { return not_built::fails<__VA_ARGS__>(kept_, #name); }
// For example, name status with params () and type Feed<T>& becomes a member status() that returns
// empty<Feed<T>&>(kept_, "status"). The stringised name is thus also the key in Kept.
#define TOLM_NOT_BUILT_empty(name, params, ...) \
    auto TOLM_NOT_BUILT_CLASS::name params -> __VA_ARGS__ { return not_built::empty<__VA_ARGS__>(kept_, #name); }
// Expands to nothing: an operation marked own gets no body from these lists and has to be defined
// by hand.
#define TOLM_NOT_BUILT_own(name, params, ...)
// Constructors and destructors are defined here for the groups listed in TOLM_CHAT_GROUPS, which
// keeps their code out of the including tests.
#define TOLM_NOT_BUILT_LIFE(Stem, accessor, OPS) \
    NotBuilt##Stem::NotBuilt##Stem() = default; \
    NotBuilt##Stem::~NotBuilt##Stem() = default;
TOLM_CHAT_GROUPS(TOLM_NOT_BUILT_LIFE)
#define TOLM_NOT_BUILT_CLASS NotBuiltSession
TOLM_SESSION_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltPusher
TOLM_PUSHER_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltChatList
TOLM_CHAT_LIST_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltFolder
TOLM_FOLDER_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltPinnedMessage
TOLM_PINNED_MESSAGE_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltHistoryMark
TOLM_HISTORY_MARK_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltDraft
TOLM_DRAFT_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltLeaving
TOLM_LEAVING_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltProfile
TOLM_PROFILE_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltGroup
TOLM_GROUP_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltMute
TOLM_MUTE_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltOwnGroup
TOLM_OWN_GROUP_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTelegramGroup
TOLM_TELEGRAM_GROUP_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTelegramFolder
TOLM_TELEGRAM_FOLDER_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltNetworkLogin
TOLM_NETWORK_LOGIN_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltContact
TOLM_CONTACT_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltBlocking
TOLM_BLOCKING_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltPrivacy
TOLM_PRIVACY_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltWidget
TOLM_WIDGET_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltDirectory
TOLM_DIRECTORY_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltAdmin
TOLM_ADMIN_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltAgent
TOLM_AGENT_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTimeline
TOLM_TIMELINE_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltMedia
TOLM_MEDIA_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltVideoStream
TOLM_VIDEO_STREAM_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTelegramBot
TOLM_TELEGRAM_BOT_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTelegramStory
TOLM_TELEGRAM_STORY_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTranscription
TOLM_TRANSCRIPTION_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltIncoming
TOLM_INCOMING_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltScheduled
TOLM_SCHEDULED_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltSearch
TOLM_SEARCH_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltSharedMedia
TOLM_SHARED_MEDIA_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltSticker
TOLM_STICKER_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltStickerCatalog
TOLM_STICKER_CATALOG_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#define TOLM_NOT_BUILT_CLASS NotBuiltTranslation
TOLM_TRANSLATION_OPS(TOLM_NOT_BUILT_OPERATION)
#undef TOLM_NOT_BUILT_CLASS
#undef TOLM_NOT_BUILT_LIFE
#undef TOLM_NOT_BUILT_OPERATION
#undef TOLM_NOT_BUILT_fails
#undef TOLM_NOT_BUILT_empty
#undef TOLM_NOT_BUILT_own
#undef TOLM_DEFAULT
#define TOLM_DEFAULT(...) = __VA_ARGS__
#pragma GCC diagnostic pop

} // namespace tolm
