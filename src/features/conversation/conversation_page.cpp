#include "features/conversation/conversation_page.h"

#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "features/accounts/account_pages.h"
#include "features/conversation/chat_jumps.h"
#include "features/media/desktop_file_actions.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/viewer_opener.h"
#include "features/stickers/panel_sending.h"

namespace tolm {

namespace {

// Follows the login of the chat's bridge account as its bridge reports it,
// for the ended-login banner; it lives as long as the screen.
class LoginStateWatch final : public QObject {
public:
    LoginStateWatch(ProviderContainer& container, ConversationScreen* screen)
        : QObject(screen), container_(container), screen_(screen) {
        connect(screen, &ConversationScreen::summaryChanged, this, &LoginStateWatch::follow);
    }

private:
    void follow() {
        const ChatSummaryPtr& summary = screen_->summary();
        const auto* provider = summary ? bridgeProviderOf(summary->network) : nullptr;
        // No banner for a network whose account page does not exist: its tap would lead nowhere.
        if (!provider || !accountPageOf(summary->network)) {
            controller_.reset();
            watch_ = {};
            screen_->setLoginState(std::nullopt);
            return;
        }
        receiver_ = summary->receiver;
        auto controller = container_.read(*provider);
        if (controller != controller_) {
            controller_ = controller;
            watch_ = controller_ ? controller_->changes().listen([this](const BridgeView&) { show(); }) : Subscription{};
        }
        show();
    }
    void show() {
        screen_->setLoginState(controller_ ? chatLoginState(controller_->view(), receiver_) : std::nullopt);
    }

    ProviderContainer& container_;
    ConversationScreen* screen_;
    std::optional<QString> receiver_;
    std::shared_ptr<BridgeController> controller_;
    Subscription watch_;
};

} // namespace

ConversationUses conversationUsesOf(ProviderContainer& container) {
    ConversationUses uses;
    uses.service = container.read(chatServiceProvider);
    uses.clock = container.read(clockProvider);
    uses.jumps = container.read(chatJumpsProvider);
    uses.linkOpener = container.read(linkOpenerProvider);
    uses.drafts = container.read(draftsControllerProvider);
    uses.forwards = container.read(forwardDraftsProvider);
    uses.downloads = container.read(attachmentDownloadsProvider);
    uses.thumbnails = container.read(thumbnailCacheProvider);
    uses.composerMemory = container.read(composerMemoryProvider);
    uses.fileActions = container.read(desktopFileActionsProvider);
    uses.fileOpener = container.read(fileOpenerProvider);
    uses.mediaSaver = container.read(mediaSaverProvider);
    uses.videoPlayback = container.read(videoPlaybackProvider);
    uses.viewers = container.read(viewerOpenerProvider);
    uses.gifs = container.read(gifServiceProvider);
    uses.stickers = container.read(stickerCacheProvider);
    uses.lottie = container.read(lottieLibraryProvider);
    uses.animations = container.read(animationBudgetProvider);
    return uses;
}

ChatScreenFactory conversationScreenFactory() {
    return [](ProviderContainer& container, const QString& roomId, const std::optional<QString>& title,
              QWidget* parent) -> QWidget* {
        auto* screen = new ConversationScreen(container, conversationUsesOf(container), roomId, parent, title);
        screen->setProperty("roomId", roomId);
        // The banner of an ended login leads to the network's account page.
        screen->onAccount = [screen, &container](ChatNetwork network) {
            openSection(screen, container, Section{SectionKind::accountPage, chatNetworkName(network)});
        };
        // The header and "Info" lead to the chat's info page, pushed over the chat.
        screen->onInfo = [screen, &container](const QString& chatId) { openSection(screen, container, Section{SectionKind::chatInfo, chatId});
        };
        new LoginStateWatch(container, screen);
        screen->onRights = [screen, &container](const QString& id) { openSection(screen, container, Section{SectionKind::groupRights, id});
        };
        // A chat that is gone closes its page; the pane forgets it then.
        QObject::connect(screen, &ConversationScreen::closed, screen, [screen] {
            if (!PageStack::popPageOf(screen)) screen->close();
        });
        return screen;
    };
}

} // namespace tolm
