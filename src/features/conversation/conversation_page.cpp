/*
 * Turns the provider container into what an open chat runs on, and makes the chat screens
 * themselves. The functions ending in UsesOf gather services, settings and callbacks into plain
 * structs, so a screen gets its dependencies from its struct rather than looking them up. Most
 * entries are read while the struct is filled; the openers hold the container instead and look
 * things up when they are called, so the container must outlive the screens. The factory at the
 * end builds a screen from such a struct, hooks up its navigation and attaches a watch that sets
 * the login state behind its banner. The override puts that factory in place for the rest of the
 * program.
 */
#include "features/conversation/conversation_page.h"

#include "data/bridges/bridge_providers.h"
#include "data/telegram/bot_chat_store.h"
#include "data/telegram/bot_chat_commands.h"
#include "data/hidden_pins.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "features/accounts/account_pages.h"
#include "features/calls/call_entry.h"
#include "features/contacts/contact_picker.h"
#include "features/location/location_screens.h"
#include "features/conversation/chat_bots.h"
#include "features/conversation/chat_jumps.h"
#include "features/conversation/translation_controller.h"
#include "features/input/forward_box.h"
#include "features/input/inline_bot_query.h"
#include "features/media/animated_emoji.h"
#include "features/media/desktop_file_actions.h"
#include "features/notifications/chat_alert_store.h"
#include "features/media/file_opening.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/viewer_opener.h"
#include "features/notifications/notification_records.h"
#include "features/panels/compose_target.h"
#include "features/panels/emoji_packs.h"
#include "features/polls/polls_off.h"
#include "features/stickers/panel_sending.h"
#include "features/telegram_manage/group_links.h"
#include "features/telegram_manage/manage_off.h"
#include "features/player/player_uses.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/telegram_join.h"
#include "features/updates/update_card.h"
#include "features/window/desktop_window.h"
#include "widgets/avatar_cache.h"
#include "widgets/photo_openers.h"

namespace tolm {

namespace {

// Follows the login of the chat's bridge account as its bridge reports it,
// for the ended-login banner; it lives as long as the screen.
class LoginStateWatch final : public QObject {
public:
    // bridgeOf: the controller of a network's bridge (none: no bridge).
    LoginStateWatch(std::function<std::shared_ptr<BridgeController>(ChatNetwork)> bridgeOf, ConversationScreen* screen)
        : QObject(screen), bridgeOf_(std::move(bridgeOf)), screen_(screen) {
        // The constructor shows nothing by itself: there is no controller and no login state until
        // the first summaryChanged.
        connect(screen, &ConversationScreen::summaryChanged, this, &LoginStateWatch::follow);
    }

private:
    // Runs on every summary change, so it must be cheap to repeat: the subscription is replaced
    // only when the network leads to another controller.
    void follow() {
        const ChatSummaryPtr& summary = screen_->summary();
        // No banner for a network whose account page does not exist: its tap would
        // lead nowhere. A network without a bridge has no controller, so no banner.
        if (!summary || !accountPageOf(summary->network)) {
            // The controller has to go together with its subscription. If it stayed, a later
            // summary of the same network would compare equal below, and nothing would listen to
            // the bridge again.
            controller_.reset();
            watch_ = {};
            screen_->setLoginState(std::nullopt);
            return;
        }
        // Stored before the comparison, because show() reads it: a summary with the same
        // controller but another receiver must still give a new login state.
        receiver_ = summary->receiver;
        auto controller = bridgeOf_(summary->network);
        // Two null controllers also compare equal. A network that has an account page but no
        // bridge thus passes through here with an empty subscription, and show() clears the state.
        if (controller != controller_) {
            controller_ = controller;
            // Capturing this is sound because the subscription is a member and does not outlive
            // the object.
            watch_ = controller_ ? controller_->changes().listen([this](const BridgeView&) { show(); }) : Subscription{};
        }
        // Called whether or not the controller changed: the listener reports later changes, while
        // the state at this moment has to be read once here.
        show();
    }
    // Computes the state afresh from the controller's current view, so it can run at any time and
    // in any order with the bridge's reports. Without a controller it passes nullopt, which takes
    // an earlier state away.
    void show() {
        screen_->setLoginState(controller_ ? chatLoginState(controller_->view(), receiver_) : std::nullopt);
    }

    std::function<std::shared_ptr<BridgeController>(ChatNetwork)> bridgeOf_;
    // Also the QObject parent, which deletes this watch along with itself.
    ConversationScreen* screen_;
    // The receiver of the latest summary; it tells chatLoginState which login of the bridge the
    // chat belongs to.
    std::optional<QString> receiver_;
    std::shared_ptr<BridgeController> controller_;
    // Declared after controller_ and so destroyed before it: the listener ends while the
    // controller it listens to is still held.
    Subscription watch_;
};

} // namespace

// The opener is taken now, but verified and settings ask the container at each call, so they see
// the state at that time. Both keep a bare pointer to the container, which must outlive the
// struct.
FileOpeningUses fileOpeningUsesOf(ProviderContainer& container) {
    FileOpeningUses uses;
    uses.media = groupRef<MediaOps>(container.read(chatServiceProvider), &ChatService::media);
    uses.opener = container.read(fileOpenerProvider);
    uses.serviceAccounts = watched(container, serviceAccountsProvider);
    ProviderContainer* const c = &container;
    // Keyed by user, so it cannot be read ahead: the person is not known until a file is opened.
    uses.verified = [c](const QString& userId) { return c->read(verifiedPersonProvider(userId)); };
    uses.settings = [c] { return c->notifier(settingsProvider); };
    return uses;
}

ChatNotifyUses chatNotifyUsesOf(ProviderContainer& container) {
    ChatNotifyUses uses;
    uses.alerts = container.notifier(chatAlertsProvider);
    uses.changes = watched(container, chatAlertsProvider);
    uses.sounds = container.read(systemSoundsProvider);
    return uses;
}

panels::ConversationPanels::Uses conversationPanelsUsesOf(ProviderContainer& container) {
    panels::ConversationPanels::Uses uses;
    uses.selector = panels::tabbedSelectorUsesOf(container);
    uses.targets = container.notifier(panels::composeTargetProvider);
    uses.settings = watched(container, settingsProvider);
    uses.settingsControl = container.notifier(settingsProvider);
    uses.window = container.read(desktopWindowProvider);
    return uses;
}

// Called once per screen. Objects the providers share stay common to all screens, while what is
// made here, such as the update cards, belongs to the one screen.
ConversationUses conversationUsesOf(ProviderContainer& container) {
    ConversationUses uses;
    // Read once, so that every operation group below comes from the same service.
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    uses.timeline = groupRef<TimelineOps>(service, &ChatService::timeline);
    uses.storyRings = chatStoryRingsUsesOf(container);
    uses.leaving = groupRef<LeavingOps>(service, &ChatService::leaving);
    uses.blocking = groupRef<BlockingOps>(service, &ChatService::blocking);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.historyMarks = groupRef<HistoryMarkOps>(service, &ChatService::historyMarks);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.pinnedMessages = groupRef<PinnedMessageOps>(service, &ChatService::pinnedMessages);
    uses.groups = groupRef<GroupOps>(service, &ChatService::groups);
    uses.search = groupRef<SearchOps>(service, &ChatService::search);
    uses.contacts = groupRef<ContactOps>(service, &ChatService::contacts);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.telegramBots = groupRef<TelegramBotOps>(service, &ChatService::telegramBots);
    uses.telegramStories = groupRef<TelegramStoryOps>(service, &ChatService::telegramStories);
    // The opener is looked up at the tap, not here. When the provider holds an empty one, the tap
    // does nothing.
    uses.openStory = [&container](QWidget* from, StoryViewerOpen open) {
        const StoryViewerOpener opener = container.read(storyViewerOpenerProvider);
        if (opener) opener(from, std::move(open));
    };
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.editPhoto = container.read(photoOpenersProvider).editor;
    uses.mutes = groupRef<MuteOps>(service, &ChatService::mutes);
    uses.scheduled = groupRef<ScheduledOps>(service, &ChatService::scheduled);
    uses.translation = groupRef<TranslationOps>(service, &ChatService::translation);
    uses.chatLanguages = container.read(chatLanguagesProvider);
    uses.directory = groupRef<DirectoryOps>(service, &ChatService::directory);
    uses.stickerOps = groupRef<StickerOps>(service, &ChatService::stickers);
    uses.stickerCatalogs = groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs);
    uses.transcription = groupRef<TranscriptionOps>(service, &ChatService::transcription);
    uses.rates.widgets = groupRef<WidgetOps>(service, &ChatService::widgets);
    uses.rates.settings = watched(container, settingsProvider);
    uses.rates.settingsControl = container.notifier(settingsProvider);
    uses.rates.clock = container.read(clockProvider);
    uses.rates.opener = container.read(linkOpenerProvider);
    uses.inlineBots = container.read(inlineBotSessionProvider);
    uses.clock = container.read(clockProvider);
    uses.jumps = container.read(chatJumpsProvider);
    uses.linkOpener = container.read(linkOpenerProvider);
    uses.drafts = container.read(draftsControllerProvider);
    uses.forwards = container.read(forwardDraftsProvider);
    uses.downloads = container.read(attachmentDownloadsProvider);
    uses.thumbnails = container.read(thumbnailCacheProvider);
    uses.composerMemory = container.read(composerMemoryProvider);
    uses.record = recordUsesOf(container);
    uses.contactsOff = container.read(contacts::telegramContactsOffProvider);
    uses.pollsOff = container.read(telegramPollsOffProvider);
    // Keeps the notifier and asks it per chat at each call, so a chat that gets switched off later
    // is seen without building the struct again.
    uses.manageOff = [manage = container.notifier(telegramManageOffProvider)](const QString& chatId) {
        return manage->holds(chatId);
    };
    uses.botsOff = container.read(telegramBotsOffProvider);
    uses.fileActions = container.read(desktopFileActionsProvider);
    uses.fileOpener = container.read(fileOpenerProvider);
    uses.mediaSaver = container.read(mediaSaverProvider);
    uses.videoPlayback = container.read(videoPlaybackProvider);
    uses.viewers = container.read(viewerOpenerProvider);
    uses.gifs = container.read(gifServiceProvider);
    uses.stickers = container.read(stickerCacheProvider);
    uses.lottie = container.read(lottieLibraryProvider);
    uses.animations = container.read(animationBudgetProvider);
    uses.animatedEmoji = container.read(animatedEmojiProvider);
    uses.settings = watched(container, settingsProvider);
    // Narrowed to one field of the settings, for a follower that cares about the speed and not
    // about other settings.
    uses.voiceSpeed = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }));
    uses.settingsControl = container.notifier(settingsProvider);
    uses.mediaPolicy = watched(container, mediaPolicyProvider);
    uses.passcode = watched(container, passcodeProvider);
    uses.connection = watched(container, connectionStatusProvider);
    uses.verifiedPeople = watched(container, verifiedPeopleProvider);
    uses.serviceAccounts = watched(container, serviceAccountsProvider);
    // Sound, voice and transcriptions come in pairs from one provider each: the notifier to act
    // through, and the watched value to follow what results.
    uses.sound = container.notifier(soundOwnerProvider);
    uses.soundOwner = watched(container, soundOwnerProvider);
    uses.voice = container.notifier(voicePlaybackProvider);
    uses.voicePlaying = watched(container, voicePlaybackProvider);
    uses.transcriptions = container.notifier(transcriptionsProvider);
    uses.transcripts = watched(container, transcriptionsProvider);
    // The player leaves its jump in the provider that uses.jumps also reads, as a chat and an
    // event id. With no jump store the request is dropped.
    uses.player = playerUsesOf(container, [jumps = container.read(chatJumpsProvider)](const QString& chatId,
                                                                                      const QString& eventId) {
        if (jumps) jumps->put(chatId, eventId);
    });
    uses.playerShown = watched(container, playerBarShownProvider);
    uses.call.entry = callEntryOf(container);
    uses.hiddenPins = container.notifier(hiddenPinsProvider);
    // Must be set before isBotChat below, whose capture copies the store out of it at that point.
    uses.botChats = botChatsRefOf(container);
    // A known bot chat offers no call.
    uses.call.isBotChat = [store = uses.botChats.store](const QString& chatId) {
        // Without a store, or for a chat the store does not know, the answer is false and the chat
        // is treated as an ordinary one.
        return store && store->bot(chatId).has_value();
    };
    uses.botCommands = container.read(botChatCommandsProvider);
    uses.pane = container.notifier(chatPaneProvider);
    uses.paneActive = watched(container, chatPaneActiveProvider);
    uses.emojiPacks = container.notifier(panels::emojiPacksProvider);
    uses.customEmoji = watched(container, panels::emojiPacksProvider);
    uses.emojiCatalog = watched(container, emojiCatalogProvider);
    uses.desktopEmojiCatalog = watched(container, desktopEmojiCatalogProvider);
    uses.avatars = container.read(avatarCacheProvider);
    uses.mediaProbe = container.read(mediaProbeProvider);
    uses.visibility = container.read(chatVisibilityProvider);
    // Made anew at each call, so two open chats do not share their cards.
    uses.updateCards = std::make_shared<UpdateRowCards>(updateCardUses(container));
    // The pane's openers and the flows of other features keep to the container.
    ProviderContainer* const c = &container;
    // Refers into the local struct that is about to be returned. The lambdas below must capture c
    // and not this reference, which would dangle after the return.
    ConversationOpeners& open = uses.open;
    open.chat = [c](QWidget* from, const QString& chatId, const std::optional<QString>& title) {
        openChat(from, *c, chatId, title);
    };
    open.section = [c](QWidget* from, const Section& section) { openSection(from, *c, section); };
    open.notifications = [c](QWidget* from, const QString& chatId, const QString& title) {
        // The page is built when openSection calls this inner function with the widget to place it
        // over. Chat id and title are copied into it, since the outer parameters are references
        // that may be gone by then.
        openSection(from, *c, [c, chatId, title](QWidget* over) -> QWidget* {
            return new ChatNotifyScreen(chatNotifyUsesOf(*c), chatId, title, over);
        });
    };
    open.forwardBox = [c](QWidget* parent) { return showForwardBox(parent, forwardBoxUsesOf(*c)); };
    // The same box as forwardBox, except that its last argument is false instead of the default.
    open.pickOneChat = [c](QWidget* parent) { return showForwardBox(parent, forwardBoxUsesOf(*c), false); };
    // The widget comes as a QPointer, which turns null if it is deleted, and the strings come by
    // value, so nothing here depends on the caller's variables staying alive.
    open.senderProfile = [c](QPointer<QWidget> from, QString chatId, QString name, QString senderId,
                             std::optional<QString> avatar) {
        return openSenderProfile(std::move(from), *c, std::move(chatId), std::move(name), std::move(senderId),
                                 std::move(avatar));
    };
    open.forwardedProfile = [c](QPointer<QWidget> from, QString chatId, QString name, QString userId) {
        return openForwardedProfile(std::move(from), *c, std::move(chatId), std::move(name), std::move(userId));
    };
    // Gathers the file opening uses afresh for each file, so the opener is the one in place at the
    // tap.
    open.file = [c](QPointer<QWidget> view, QString chatId, ChatMessagePtr message,
                    std::function<void(double)> onProgress, bool desktopLayout) {
        return downloadAndOpen(std::move(view), fileOpeningUsesOf(*c), std::move(chatId), std::move(message),
                               std::move(onProgress), desktopLayout);
    };
    open.groupLink = [c](QWidget* context, QUrl url) { return openGroupLink(context, *c, std::move(url)); };
    open.telegramLink = [c](QWidget* context, QUrl url, std::optional<QString> account) {
        return openTelegramLink(context, *c, std::move(url), std::move(account));
    };
    open.pickContact = [c](QWidget* from, bool people) {
        return contacts::pickContact(from, contacts::contactPickerUses(*c), people);
    };
    open.pickPlace = [c](QWidget* from) { return location::pickPoint(from, location::locationUsesOf(*c)); };
    open.viewPlace = [c](QWidget* from, GeoPoint point, std::optional<Venue> venue) {
        location::openLocationView(from, location::locationUsesOf(*c), point, std::move(venue));
    };
    uses.mapTiles = location::mapTileSourceOf(container);
    // A factory rather than a finished object: the panels need the screen and its composer, and
    // the screen is itself constructed from this struct.
    uses.panels = [c](QWidget* screen, QWidget* composer, QString roomId, panels::ConversationPanels::Ops ops) {
        return new panels::ConversationPanels(conversationPanelsUsesOf(*c), screen, composer, std::move(roomId),
                                              std::move(ops));
    };
    return uses;
}

// The returned function keeps a reference to the container and may be called many times; each call
// gathers new uses and makes a new screen.
ChatScreenFactory conversationScreenFactory(ProviderContainer& container) {
    return [&container](const QString& roomId, const std::optional<QString>& title, QWidget* parent) -> QWidget* {
        auto* screen = new ConversationScreen(conversationUsesOf(container), roomId, parent, title);
        // A dynamic property, so code that holds the result as a plain QWidget can still tell
        // which chat it shows.
        screen->setProperty("roomId", roomId);
        // The banner of an ended login leads to the network's account page.
        screen->onAccount = [screen, &container](ChatNetwork network) {
            // The section is identified by the network's name, not by the enum value.
            openSection(screen, container, Section{SectionKind::accountPage, chatNetworkName(network)});
        };
        // The header and "Info" lead to the chat's info page, pushed over the chat.
        screen->onInfo = [screen, &container](const QString& chatId) { openSection(screen, container, Section{SectionKind::chatInfo, chatId});
        };
        ProviderContainer* const c = &container;
        // The pointer is not kept because the screen, passed as the last argument, becomes the
        // parent and owns the watch.
        new LoginStateWatch(
            [c](ChatNetwork network) -> std::shared_ptr<BridgeController> {
                // A network without a bridge has no provider here. The null controller that
                // results makes the watch set an empty login state, so no banner shows.
                const auto* provider = bridgeProviderOf(network);
                return provider ? c->read(*provider) : nullptr;
            },
            screen);
        screen->onRights = [screen, &container](const QString& id) { openSection(screen, container, Section{SectionKind::groupRights, id});
        };
        // A chat that is gone closes its page; the pane forgets it then.
        QObject::connect(screen, &ConversationScreen::closed, screen, [screen] {
            // The order matters: a screen that sits on a page stack is taken off it, and the
            // widget closes itself only when popPageOf reports that it popped nothing.
            if (!PageStack::popPageOf(screen)) screen->close();
        });
        return screen;
    };
}

// The factory is bound to the container that resolves the provider, so the screens read from that
// same container.
Override conversationScreenOverride() {
    return chatScreenFactoryProvider.overrideWith([](Ref& ref) { return conversationScreenFactory(ref.container()); });
}

} // namespace tolm
