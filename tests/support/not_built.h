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

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace tolm {

namespace not_built {

// The feeds and streams one stand-in keeps, by operation.
class Kept {
public:
    template <class S>
    S& get(const char* operation);

private:
    std::map<std::string, std::shared_ptr<void>> kept_;
};

} // namespace not_built

// The parameters are the group's; a stand-in reads none of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TOLM_NOT_BUILT_OPERATION(answer, name, params, ...) TOLM_NOT_BUILT_##answer(name, params, __VA_ARGS__)
#define TOLM_NOT_BUILT_fails(name, params, ...) auto name params -> __VA_ARGS__ override;
#define TOLM_NOT_BUILT_empty(name, params, ...) auto name params -> __VA_ARGS__ override;
// The interface's own answer stays.
#define TOLM_NOT_BUILT_own(name, params, ...)
#define TOLM_NOT_BUILT_GROUP(Stem, accessor, OPS) \
    class NotBuilt##Stem : public Stem##Ops { \
    public: \
        NotBuilt##Stem(); \
        ~NotBuilt##Stem() override; \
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
const ChatService::Answers& notBuiltGroups();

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
