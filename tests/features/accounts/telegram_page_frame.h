#pragma once
// What the Telegram account pages are shown in by their tests: a bridge
// whose answer the test sets (the first answers may fail), a fake clock and
// the chat service, over a page stack shown in a provider scope.

#include "app/section_openers.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_exception.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#include <vector>

namespace tolm::test {

struct TelegramPageFrame {
    TelegramPageFrame(std::shared_ptr<ChatService> chat, std::vector<BridgeLogin> logins, int failures = 0)
        : statusFailures(failures) {
        status.reachable = true;
        status.doublePuppet = true;
        status.logins = std::move(logins);
        controller = std::make_shared<BridgeController>(
            [this]() -> QCoro::Task<BridgeStatus> {
                if (statusFailures > 0) {
                    --statusFailures;
                    throw ChatException(ChatError::network);
                }
                BridgeStatus now = status;  // a copy: the member stays for the next ask
                co_return now;
            },
            loggedIn, connected);
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::move(chat)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            telegramProvider.overrideWithValue(controller),
            sectionOpenersOverride()});
        stack = new PageStack;
        stack->push(new QWidget, QStringLiteral("first"));
        scope->setChild(stack);
        scope->resize(420, 900);
        scope->show();
        settleFrame();
    }
    TelegramPageFrame(const TelegramPageFrame&) = delete;
    TelegramPageFrame& operator=(const TelegramPageFrame&) = delete;

    // Lets what the event loop holds run, and the widgets let go of go.
    static void settleFrame() {
        for (int i = 0; i < 6; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    Feed<bool> loggedIn{true};
    Feed<bool> connected{true};
    BridgeStatus status;
    int statusFailures = 0;  // the bridge's next answers fail (network)
    std::shared_ptr<BridgeController> controller;
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
};

} // namespace tolm::test
