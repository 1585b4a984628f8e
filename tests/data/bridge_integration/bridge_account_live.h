#pragma once
// A signed-in service on the real home server with the loopback fake bridge
// as its chat host, and the chat list as its last sync gave it.

#include "data/chat_feeds.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/session_ops.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/service_rig.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test {

class BridgeAccountLive : public HomeserverTest {
protected:
    // prefix: the start of the test user's local part.
    explicit BridgeAccountLive(QString prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs());
        rig = std::make_unique<ServiceRig>(hs());
        rig->chatHost = fake->base();
        run(rig->make().session().init());
        localpart = Homeserver::uniqueLocalpart(prefix_);
        rig->signIn(localpart);
        userId = hs().userIdOf(localpart);
        feed = rig->service->chatList().watchChats();
        watch = feed->listen([this](const ChatRows& rows) { last = rows; });
    }
    void TearDown() override {
        watch.cancel();
        feed.reset();
        rig.reset();
    }

    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<ServiceRig> rig;
    QString localpart;
    QString userId;
    std::shared_ptr<Feed<ChatRows>> feed;
    ChatRows last;
    Subscription watch;

private:
    QString prefix_;
};

} // namespace tolm::test
