// The share intake around the phone home: with the default receiver nothing
// happens; a batch that waited is handled once, after the start and not
// during it; every batch on the stream once each; none after the host went.

#include "features/share/share_host.h"

#include "base/registry/registry.h"
#include "support/posted_events.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// Feeds a ShareHost from a scripted receiver and records what reaches its share callback. The two
// ways in differ in timing: the pending batch is taken only when test::deliverPosted() runs the
// work the start posted, while a batch on the stream is handled inside emit itself. The home
// widget is the host's parent and owns it, and deleting the host ends both ways in.
SharedItems sharedBatch(const char* text) { return SharedItems{{QString::fromLatin1(text)}}; }

// A receiver the test feeds: a waiting batch (or none) and the stream.
class ScriptedShareReceiver final : public ShareReceiver {
public:
    EventStream<SharedItems>& incoming() override { return incoming_; }
    QCoro::Task<std::optional<SharedItems>> takePending() override {
        ++takes;
        // The exchange empties pending as it hands it over, so a second take would give nullopt.
        // The tests therefore count takes as well as handled batches.
        co_return std::exchange(pending, std::nullopt);
    }
    void share(const SharedItems& items) { incoming_.emit(items); }

    std::optional<SharedItems> pending;
    int takes = 0;

private:
    EventStream<SharedItems> incoming_;
};

// Members are destroyed in reverse order, so home and the host it owns go while the receiver still
// exists.
struct ShareRig {
    std::shared_ptr<ScriptedShareReceiver> receiver = std::make_shared<ScriptedShareReceiver>();
    std::unique_ptr<QWidget> home = std::make_unique<QWidget>();
    std::vector<SharedItems> handled;

    ShareHost* start() {
        ShareHost::Uses uses;
        uses.receiver = receiver;
        uses.share = [this](const SharedItems& items) { handled.push_back(items); };
        // The home owns the returned host. A test may delete it earlier, which also removes it
        // from the home's children.
        return new ShareHost(std::move(uses), home.get());
    }
};

TEST(ShareHostTest, TheDefaultReceiverDeliversNothing) {
    ProviderContainer container;
    auto receiver = container.read(shareReceiverProvider);
    ASSERT_NE(dynamic_cast<NoShareReceiver*>(receiver.get()), nullptr);
    EXPECT_EQ(receiver, container.read(shareReceiverProvider)) << "one constant receiver";
    QWidget home;
    ShareHost::Uses uses = shareHostUses(container);
    int handled = 0;
    // Only the callback is replaced, so the host still listens to the container's own receiver.
    uses.share = [&](const SharedItems&) { ++handled; };
    auto* host = new ShareHost(std::move(uses), &home);
    EXPECT_EQ(host->parent(), &home) << "it sits with the home and leaves it as it is";
    EXPECT_TRUE(home.children().size() == 1);
    test::deliverPosted();
    EXPECT_EQ(handled, 0);
}

TEST(ShareHostTest, AWaitingBatchIsHandledOnceAfterTheStart) {
    ShareRig rig;
    rig.receiver->pending = sharedBatch("early");
    rig.start();
    EXPECT_EQ(rig.receiver->takes, 0) << "not during the start";
    EXPECT_TRUE(rig.handled.empty());
    test::deliverPosted();
    EXPECT_EQ(rig.receiver->takes, 1);
    ASSERT_EQ(rig.handled.size(), 1u);
    EXPECT_EQ(rig.handled[0], sharedBatch("early"));
    test::deliverPosted();
    EXPECT_EQ(rig.handled.size(), 1u);
}

TEST(ShareHostTest, EachBatchOnTheStreamIsHandledOnceAndNoneAfterTheHostWent) {
    ShareRig rig;
    ShareHost* host = rig.start();
    test::deliverPosted();
    EXPECT_TRUE(rig.handled.empty()) << "nothing waited";
    rig.receiver->share(sharedBatch("one"));
    rig.receiver->share(sharedBatch("two"));
    // No posted events are delivered between sharing and this check, so the stream must be handled
    // synchronously.
    ASSERT_EQ(rig.handled.size(), 2u);
    EXPECT_EQ(rig.handled[0], sharedBatch("one"));
    EXPECT_EQ(rig.handled[1], sharedBatch("two"));
    delete host;
    EXPECT_FALSE(rig.receiver->incoming().hasListeners());
    rig.receiver->share(sharedBatch("late"));
    EXPECT_EQ(rig.handled.size(), 2u);
}

TEST(ShareHostTest, AHostDroppedBeforeItsTakeTakesNothing) {
    ShareRig rig;
    rig.receiver->pending = sharedBatch("early");
    // The host goes while its posted take is still waiting, so delivering events afterwards must
    // not reach the receiver.
    delete rig.start();
    test::deliverPosted();
    EXPECT_EQ(rig.receiver->takes, 0);
    EXPECT_TRUE(rig.handled.empty());
}

} // namespace
} // namespace tolm
