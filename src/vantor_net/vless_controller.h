#pragma once
// The control of the outside proxy core for VLESS keys. The key store, the
// subscriptions and the core's control come with the proxy feature; this one
// runs nothing.

#include "vantor_net/entry_router.h"

#include <QCoroTask>

#include <memory>

namespace tolm {

class VlessController {
public:
    explicit VlessController(std::shared_ptr<EntryRouter> router) : router_(std::move(router)) {}
    virtual ~VlessController() = default;

    // Runs the stored servers when a key is stored; never fails.
    virtual QCoro::Task<void> start() { co_return; }
    const std::shared_ptr<EntryRouter>& router() const { return router_; }

private:
    std::shared_ptr<EntryRouter> router_;
};

} // namespace tolm
