#pragma once
// One group of the chat service as a screen's or controller's Uses holds it:
// it keeps the service alive and opens only that group, so what a screen
// depends on is named by the groups it lists. Empty: there is no service.

#include "data/chat_service_core.h"

#include <memory>
#include <utility>

namespace tolm {

template <class G>
class GroupRef {
public:
    using Accessor = G& (ChatService::*)() const;

    GroupRef() = default;
    GroupRef(std::shared_ptr<ChatService> service, Accessor accessor)
        : service_(std::move(service)), accessor_(accessor) {}

    explicit operator bool() const { return service_ != nullptr; }
    // The group; an absent one fails with NotBuiltYet, as the service's own accessor does.
    G& operator*() const { return ((*service_).*accessor_)(); }
    G* operator->() const { return &**this; }
    // Whether a part answers the group (false without a service).
    bool offered(ChatGroup group) const { return service_ && service_->offers(group); }

private:
    std::shared_ptr<ChatService> service_;
    Accessor accessor_ = nullptr;
};

template <class G>
GroupRef<G> groupRef(std::shared_ptr<ChatService> service, G& (ChatService::*accessor)() const) {
    return GroupRef<G>(std::move(service), accessor);
}

} // namespace tolm
