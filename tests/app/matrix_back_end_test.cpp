// The Matrix back end binds the own-network calls behind the call router,
// and making it neither signs in nor places anything.
#include "app/matrix_back_end.h"

#include "data/call_service.h"
#include "data/calls/call_router.h"
#include "data/client_info.h"
#include "data/settings.h"
#include "platform/app_places.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

TEST(MatrixBackEnd, CallsRunThroughTheRouterOverTheOwnNetwork) {
    test::TempDir dir;
    const AppPlaces places = AppPlaces::at(dir.file(QStringLiteral("support")), dir.file(QStringLiteral("cache")));
    const AppSettings settings;
    const ClientInfo info;
    ChatBackEndInputs inputs{places, settings, nullptr, info, [] { return true; }, {}, {}, {}};
    for (const auto& factory : {ChatBackEndFactory(matrixBackEnd), matrixBackEndWith({true, true, true})}) {
        ChatBackEnd backEnd = factory(inputs);
        ASSERT_TRUE(std::dynamic_pointer_cast<CallRouter>(backEnd.calls));
        EXPECT_FALSE(backEnd.calls->call());
        // Signed out: there is nobody to call.
        test::run(backEnd.calls->start(QStringLiteral("!dm:hs.test"), false));
        EXPECT_FALSE(backEnd.calls->call());
    }
}

} // namespace
