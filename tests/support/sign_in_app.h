#pragma once
// The whole app on a rig's chat service, its Google sign-in going through the
// test's platform (browser and app links), shown signed out.

#include "support/service_rig.h"

#include "app/auth_gate.h"
#include "app/vantor_chat_app.h"
#include "data/providers.h"
#include "features/auth/sign_in.h"
#include "widgets/provider_scope.h"

#include <QPushButton>

#include <memory>
#include <vector>

namespace tolm::test {

struct SignInApp {
    std::unique_ptr<ProviderScope> scope;
    VantorChatApp* app = nullptr;

    SignInApp(ServiceRig& rig, SignInPlatform platform) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(
            std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
        overrides.push_back(googleSignInProvider.overrideWithValue(
            std::shared_ptr<GoogleSignInFlow>(std::make_shared<VantorGoogleSignIn>(std::move(platform)))));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        app = new VantorChatApp;
        scope->setChild(app);
        scope->show();
    }

    AuthGate::Page page() const { return app->gate()->page(); }
    QPushButton* googleButton() const { return scope->findChild<QPushButton*>(QStringLiteral("login-google")); }
};

} // namespace tolm::test
