#pragma once
// The stand-ins of the chat service's groups that tests and the offscreen
// pictures build their fakes on: NotBuiltMute, NotBuiltTimeline, ... one per
// group, made from the group's list of operations (data/chat_service.h), so
// each answers every operation as its list says: "fails" with NotBuiltYet,
// "empty" with an empty value, nothing done, a fresh feed of none (optional
// values) or of no value yet, or a feed or stream the stand-in keeps (whose
// value starts empty, a connection as connecting); "own" keeps the
// interface's own answer. None of them claims that
// the user is signed out. A fake derives from a stand-in and overrides what
// it answers.
//
// NotBuiltChatService is a service whose every group answers with its
// stand-in: the fakes of whole services derive from it and answer the groups
// they name with answerWith().

#include "base/feed.h"
#include "base/row_changes.h"
#include "data/chat_service.h"

#include <QCoroTask>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace tolm {

namespace not_built {

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<QCoro::Task<T>> : std::true_type {
    using Value = T;
};

template <class T>
struct IsFeedPtr : std::false_type {};
template <class T>
struct IsFeedPtr<std::shared_ptr<Feed<T>>> : std::true_type {
    using Value = T;
};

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

template <class S>
struct KeptValue;
template <class T>
struct KeptValue<Feed<T>> {
    using Value = T;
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

inline QString rowKey(const ChatSummaryPtr& row) { return chatRowKey(row); }
inline QString rowKey(const ChatMessagePtr& message) { return messageKey(message); }

// The first value of a feed a stand-in keeps.
template <class T>
T startOf() {
    if constexpr (std::is_same_v<T, ConnectionStatus>) return ConnectionStatus::connecting;
    else return T{};
}

// The feeds and streams one stand-in keeps, by operation.
class Kept {
public:
    template <class S>
    S& get(const char* operation) {
        auto& slot = kept_[operation];
        if (!slot) {
            if constexpr (KeptValue<S>::stream) slot = std::make_shared<S>();
            else slot = std::make_shared<S>(startOf<typename KeptValue<S>::Value>());
        }
        return *static_cast<S*>(slot.get());
    }

private:
    std::map<std::string, std::shared_ptr<void>> kept_;
};

template <class T>
QCoro::Task<T> refused(const char* operation) {
    throw NotBuiltYet(operation);
    if constexpr (std::is_void_v<T>) co_return;
    else co_return T{};
}

template <class T>
QCoro::Task<T> emptyTask() {
    if constexpr (std::is_void_v<T>) co_return;
    else co_return T{};
}

template <class R>
R fails(Kept&, const char* operation) {
    static_assert(IsTask<R>::value, "only an operation that completes later can fail");
    return refused<typename IsTask<R>::Value>(operation);
}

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
        if constexpr (IsOptional<T>::value) return std::make_shared<Feed<T>>(std::nullopt);
        else return std::make_shared<Feed<T>>();
    } else if constexpr (std::is_lvalue_reference_v<R>) {
        return kept.get<std::remove_reference_t<R>>(operation);
    } else {
        return R{};
    }
}

} // namespace not_built

// The parameters are the group's; a stand-in reads none of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TOLM_NOT_BUILT_OPERATION(answer, name, params, ...) TOLM_NOT_BUILT_##answer(name, params, __VA_ARGS__)
#define TOLM_NOT_BUILT_fails(name, params, ...) \
    auto name params -> __VA_ARGS__ override { return not_built::fails<__VA_ARGS__>(kept_, #name); }
#define TOLM_NOT_BUILT_empty(name, params, ...) \
    auto name params -> __VA_ARGS__ override { return not_built::empty<__VA_ARGS__>(kept_, #name); }
// The interface's own answer stays.
#define TOLM_NOT_BUILT_own(name, params, ...)
#define TOLM_NOT_BUILT_GROUP(Stem, accessor, OPS) \
    class NotBuilt##Stem : public Stem##Ops { \
    public: \
        OPS(TOLM_NOT_BUILT_OPERATION) \
    \
    private: \
        mutable not_built::Kept kept_; \
    };
TOLM_CHAT_GROUPS(TOLM_NOT_BUILT_GROUP)
#undef TOLM_NOT_BUILT_GROUP
#undef TOLM_NOT_BUILT_OPERATION
#undef TOLM_NOT_BUILT_fails
#undef TOLM_NOT_BUILT_empty
#undef TOLM_NOT_BUILT_own
#pragma GCC diagnostic pop

// One shared stand-in of each group; the session, which keeps feeds, is left
// null: each service makes its own.
inline const ChatService::Answers& notBuiltGroups() {
    static const ChatService::Answers table = [] {
        ChatService::Answers answers;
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

// A service whose every group answers with its stand-in, but for the groups
// named absent; its session is its own, so two services never share sign-in
// or connection feeds.
class NotBuiltChatService : public ChatService {
public:
    explicit NotBuiltChatService(std::initializer_list<ChatGroup> absent = {}) {
        ChatService::Answers answers = notBuiltGroups();
        answers.session = &ownSession_;
        for (const ChatGroup group : absent) {
            switch (group) {
#define TOLM_NOT_BUILT_ABSENT(Stem, accessor, OPS) \
    case ChatGroup::accessor: answers.accessor = nullptr; break;
                TOLM_CHAT_GROUPS(TOLM_NOT_BUILT_ABSENT)
#undef TOLM_NOT_BUILT_ABSENT
            }
        }
        answerWith(answers);
    }

private:
    NotBuiltSession ownSession_;
};

} // namespace tolm
