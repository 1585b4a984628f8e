// The Matrix back end binds the own-network calls behind the call router,
// and making it neither signs in nor places anything.
#include "app/matrix_back_end.h"

#include "data/call_service.h"
#include "data/calls/call_router.h"
#include "data/client_info.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/telegram/telegram_call_chats.h"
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

TEST(MatrixBackEnd, TelegramCallRingsComeFromTheChatServiceAndKeepItAlive) {
    test::TempDir dir;
    const AppPlaces places = AppPlaces::at(dir.file(QStringLiteral("support")), dir.file(QStringLiteral("cache")));
    const AppSettings settings;
    const ClientInfo info;
    ChatBackEndInputs inputs{places, settings, nullptr, info, [] { return true; }, {}, {}, {}};
    ChatBackEnd backEnd = matrixBackEnd(inputs);
    auto* service = dynamic_cast<MatrixChatService*>(backEnd.service.get());
    ASSERT_NE(service, nullptr);
    ASSERT_NE(backEnd.telegramCallChats, nullptr) << "the notices would never hear a ring";
    EXPECT_EQ(backEnd.telegramCallChats.get(), &service->telegramCallChats());
    // The notices may hold the chats a little longer than the back end holds the service.
    std::shared_ptr<TelegramCallChats> chats = backEnd.telegramCallChats;
    backEnd = ChatBackEnd{};
    EXPECT_EQ(chats->telegramCallPeer(QStringLiteral("!tg:hs.test")), std::nullopt);
}

} // namespace
