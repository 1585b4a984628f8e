/*
 * Checks that a reference to one operation group of a chat service keeps the whole service alive,
 * and that it opens only when the service offers that group. A small service that answers a single
 * group supplies both cases, and a flag set by its destructor shows when it is gone. The last test
 * reads the same service through two providers, one of which tolerates an unbound service while
 * the other throws.
 */
#include "data/group_ref.h"
#include "data/providers.h"
#include "support/not_built.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolm {
namespace {

// A service that answers the mute group only.
class MuteOnly final : public NotBuiltMute, public ChatService {
public:
    explicit MuteOnly(bool* gone) : gone_(gone) {
        Answers answers;
        answers.mutes = this;
        answerWith(answers);
    }
    // Writes through a borrowed pointer, so the flag has to outlive the service; the tests declare
    // it first.
    ~MuteOnly() override { *gone_ = true; }

private:
    bool* gone_;
};

TEST(GroupRef, KeepsTheServiceAliveAndOpensOnlyItsGroup) {
    bool gone = false;
    auto service = std::make_shared<MuteOnly>(&gone);
    // The raw pointer is taken before the reset, for comparing identity without keeping the
    // service alive.
    MuteOps* const own = service.get();
    const GroupRef<MuteOps> mutes = groupRef<MuteOps>(service, &ChatService::mutes);
    const GroupRef<TimelineOps> timeline = groupRef<TimelineOps>(service, &ChatService::timeline);
    service.reset();
    EXPECT_FALSE(gone) << "a Uses that holds a group keeps its service";
    ASSERT_TRUE(mutes);
    EXPECT_EQ(&*mutes, own);
    EXPECT_TRUE(mutes.offered(ChatGroup::mutes));
    EXPECT_FALSE(timeline.offered(ChatGroup::timeline));
    EXPECT_THROW(*timeline, NotBuiltYet) << "an absent group fails as the service's accessor does";
}

TEST(GroupRef, IsEmptyWithoutAService) {
    const GroupRef<MuteOps> none = groupRef<MuteOps>(nullptr, &ChatService::mutes);
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.offered(ChatGroup::mutes));
    EXPECT_FALSE(GroupRef<MuteOps>());
}

TEST(ChatServiceOrNone, IsNoneWhereNoServiceIsBoundAndTheServiceWhereOneIs) {
    {
        ProviderContainer bare;
        EXPECT_EQ(bare.read(chatServiceOrNoneProvider), nullptr);
        EXPECT_THROW(bare.read(chatServiceProvider), UnimplementedError) << "the strict slot still fails";
    }
    bool gone = false;
    auto service = std::make_shared<MuteOnly>(&gone);
    ProviderContainer bound({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
    EXPECT_EQ(bound.read(chatServiceOrNoneProvider), service);
}

} // namespace
} // namespace tolm
