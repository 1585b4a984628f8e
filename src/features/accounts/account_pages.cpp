#include "features/accounts/account_pages.h"

#include "features/accounts/instagram_account_screen.h"
#include "features/accounts/telegram_screen.h"
#include "features/accounts/whatsapp_account_screen.h"

#include "data/bridges/bridge_status.h"
#include "widgets/chat_pane.h"

namespace tolm {

AccountPageMaker accountPageOf(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::telegram:
        return [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return new TelegramScreen(telegramScreenUsesOf(container), parent);
        };
    case ChatNetwork::whatsapp:
        return [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return new accounts::WhatsAppScreen(accounts::whatsappScreenUsesOf(container), parent);
        };
    case ChatNetwork::instagram:
        return [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return new accounts::InstagramScreen(accounts::instagramScreenUsesOf(container), parent);
        };
    case ChatNetwork::vantor: break;
    }
    return {};
}

bool openAccountPage(QWidget* from, ProviderContainer& container, ChatNetwork network) {
    const AccountPageMaker maker = accountPageOf(network);
    if (!maker) return false;
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(maker(container, stack), QStringLiteral("account"), chatNetworkName(network));
        return true;
    }
    openSection(from, container, [maker, &container](QWidget* parent) { return maker(container, parent); });
    return true;
}

std::optional<BridgeLoginState> chatLoginState(const BridgeView& view, const std::optional<QString>& receiver) {
    if (!view.status) return std::nullopt;
    const BridgeLogin* login = receiver ? view.status->loginOf(*receiver) : view.status->current();
    return login ? std::optional<BridgeLoginState>(login->state) : std::nullopt;
}

} // namespace tolm
