/*
 * Wires the chat list and the pages reached from it to the app. The functions ending in UsesOf
 * fill plain structs with service groups, providers and callbacks, so that the screens get their
 * dependencies handed in and need no container of their own. The open functions pass a builder to
 * openSection, which gives it the parent widget; the builder makes the page and usually connects
 * its signals to PageStack pops or to further open functions. Callbacks and builders hold the
 * container by reference, so it must outlive the pages and structs made here.
 */
#include "features/chat_list/chat_list_page.h"

#include "base/registry/registry.h"
#include "data/agent_tab.h"
#include "data/bridges/bridge_providers.h"
#include "data/folder_changes_provider.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "features/chat_list/archive_settings_screen.h"
#include "features/chat_list/chat_preview.h"
#include "features/chat_list/folder_edit_screen.h"
#include "features/chat_list/new_message_screen.h"
#include "features/chat_list/sections_order_screen.h"
#include "features/connection/connection_title_view.h"
#include "features/conversation/chat_jumps.h"
#include "features/passcode/passcode_gate.h"
#include "features/passcode/passcode_screens.h"
#include "features/player/player_uses.h"
#include "features/stories/stories_flight.h"
#include "features/stories/stories_row_page.h"
#include "features/telegram_manage/forum_topics.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_join.h"
#include "widgets/avatar_cache.h"
#include "widgets/chat_pane.h"

namespace tolm::chatlist {

// Two kinds of members are filled here. Values from container.read are taken once, when this runs,
// while the lambdas go back to the container at the time they are called. A page or button made by
// a lambda therefore gets uses built at that moment, not at the moment the chat list was made.
ChatListUses chatListUsesOf(ProviderContainer& container) {
    ChatListUses uses;
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    // The group is named by a pointer to member, so this line does not itself call chatList() on
    // the service. Code that calls a group directly has to check first, as newMessageUsesOf does
    // with a null test and offers().
    uses.chatList = groupRef(service, &ChatService::chatList);
    uses.storyRings = chatStoryRingsUsesOf(container);
    uses.profile = groupRef(service, &ChatService::profile);
    uses.contacts = groupRef(service, &ChatService::contacts);
    uses.search = groupRef(service, &ChatService::search);
    uses.media = groupRef(service, &ChatService::media);
    uses.telegramFolderLists = groupRef(service, &ChatService::telegramFolderLists);
    uses.commands = ChatCommands::Groups::of(service);
    uses.folders = container.read(folderChangesProvider);
    uses.clock = container.read(clockProvider);
    uses.ids = container.read(serviceAccountsProvider);
    uses.telegramFolders = container.read(telegramFoldersProvider);
    uses.settings = watched(container, settingsProvider);
    uses.settingsChanges = container.notifier(settingsProvider);
    uses.avatars = container.read(avatarCacheProvider);
    uses.verified = watched(container, verifiedPeopleProvider);
    // The bridge is started only where its folders are shown.
    if (uses.telegramFolders) uses.telegramBridge = container.read(telegramProvider);
    uses.telegramManageOff = watched(container, telegramManageOffProvider);
    // Writes to the same provider that telegramManageOff above watches, so an id added here comes
    // back to the list through that watch and needs no second notification.
    uses.switchOffManage = [&container](QString id) { container.notifier(telegramManageOffProvider)->add(id); };
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.openBot = [&container](QWidget* from, TelegramLinkInfo info, std::optional<QString> account, QString link) {
        return openTelegramBot(from, container, std::move(info), std::move(account), std::move(link));
    };
    uses.telegramTab = container.notifier(telegramTabProvider);
    uses.agentPage = container.read(agentPageMakerProvider);
    uses.refreshAgentTab = [&container] { container.notifier(agentTabProvider)->refreshSoon(); };
    uses.passcode = container.notifier(passcodeProvider);

    uses.connectionTitle = [&container](std::function<QWidget*()> wordmark, const TextStyle& style,
                                        QWidget* parent) -> QWidget* {
        return new ConnectionTitleView(connectionTitleUses(container), std::move(wordmark), style, parent);
    };
    uses.lockButton = [&container](QWidget* parent, std::function<void()> openSettings) -> QWidget* {
        // The button is made without an action for the settings; the list supplies it through
        // openSettings, and it is set before the button is handed back, so a caller never holds
        // one that lacks it.
        auto* lock = new PasscodeLockButton(passcodeLockButtonUses(container), parent);
        lock->setSettingsAction(std::move(openSettings));
        return lock;
    };
    // The preview's uses are built on each call, so nothing for it is prepared until a chat is
    // actually previewed. The chat and openAt are moved on, since the lambda owns its copies.
    uses.preview = [&container](QWidget* from, ChatSummaryPtr chat, QPoint at,
                                std::function<void(const QString&)> openAt) {
        return showChatPreviewFor(from, chatPreviewUsesOf(container), std::move(chat), at, std::move(openAt));
    };
    uses.openSection = paneOpenersOf(container).section;
    uses.openNewMessage = [&container](QWidget* from) { openNewMessage(from, container); };
    // The box opener is copied into the lambda when the struct is filled, so later calls use that
    // copy and do not ask paneOpenersOf again. It always opens the contacts section; only the
    // widget it starts from varies.
    uses.openContacts = [open = paneOpenersOf(container).box](QWidget* from) { open(from, Section{SectionKind::contacts}); };
    uses.openPasscode = [&container](QWidget* from) { openPasscodeScreen(from, container); };
    // std::nullopt stands for a folder that does not exist yet, and chats are the ones it starts
    // with. Editing an existing folder takes the same path with the folder filled in.
    uses.openNewFolder = [&container](QWidget* from, std::vector<QString> chats) {
        openFolderEdit(from, container, std::nullopt, std::move(chats));
    };
    // May return nullptr, so the caller must test the result before placing the row. Only
    // exceptions derived from std::exception are turned into that; others pass through. The false
    // at the end is the one difference from the uses of the archive's hiddenStoriesRow, which
    // passes true.
    uses.storiesRow = [&container](std::optional<QString> account, QWidget* parent) -> StoriesRow* {
        try {
            return new StoriesRow(storiesRowUsesOf(container, std::move(account), false), parent);
        } catch (const std::exception& e) {
            // A back end without stories: the list shows no row.
            qWarning("stories row not made: %s", e.what());
            return nullptr;
        }
    };
    uses.storiesFlight = [&container](QWidget* parent) {
        return new StoriesFlight(container.read(avatarCacheProvider), storyChatAvatarsOf(container), parent);
    };
    uses.playerOver = [&container](QWidget* child, QWidget* parent) -> QWidget* {
        // Read when the bar is made and copied into the callback, so a later jump goes to the same
        // object without another lookup. It may be null, in which case the jump is dropped.
        auto jumps = container.read(chatJumpsProvider);
        return new PlayerBarOver(playerUsesOf(container,
                                              [jumps](const QString& chatId, const QString& eventId) {
                                                  if (jumps) jumps->put(chatId, eventId);
                                              }),
                                 child, parent);
    };
    return uses;
}

// A smaller set than the chat list's, read from the same providers for folders, settings, clock
// and verified people, so both screens work from the same sources.
ArchiveUses archiveUsesOf(ProviderContainer& container) {
    ArchiveUses uses;
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    uses.chatList = groupRef(service, &ChatService::chatList);
    uses.commands = ChatCommands::Groups::of(service);
    uses.folders = container.read(folderChangesProvider);
    uses.ids = container.read(serviceAccountsProvider);
    uses.settings = watched(container, settingsProvider);
    uses.clock = container.read(clockProvider);
    uses.verified = watched(container, verifiedPeopleProvider);
    uses.openSettings = [&container](QWidget* from) {
        // Both branches below share this builder and differ only in the parent they give it: the
        // stack itself when there is one, otherwise the widget that openSection supplies. The back
        // connection is made here, so it holds for either way of opening.
        auto build = [&container](QWidget* parent) -> QWidget* {
            auto* page = new ArchiveSettingsScreen({container.read(folderChangesProvider)}, parent);
            QObject::connect(page, &ArchiveSettingsScreen::backRequested, page, [page] { PageStack::popPageOf(page); });
            return page;
        };
        // Over the archive, so that back comes here; made inside the stack, so
        // that it reads the app's language and theme from the start.
        if (PageStack* stack = PageStack::of(from)) stack->push(build(stack), QStringLiteral("archive-settings"));
        else openSection(from, container, build);
    };
    uses.openNewFolder = [&container](QWidget* from, std::vector<QString> chats) {
        openFolderEdit(from, container, std::nullopt, std::move(chats));
    };
    // The counterpart of storiesRow in chatListUsesOf, with true as the last argument of the row's
    // uses. It too returns nullptr when the row cannot be made, after writing a warning, so the
    // archive has to cope without it.
    uses.hiddenStoriesRow = [&container](std::optional<QString> account, QWidget* parent) -> StoriesRow* {
        try {
            return new StoriesRow(storiesRowUsesOf(container, std::move(account), true), parent);
        } catch (const std::exception& e) {
            qWarning("hidden stories row not made: %s", e.what());
            return nullptr;
        }
    };
    return uses;
}

FolderEditScreen::Uses folderEditUsesOf(ProviderContainer& container) {
    FolderEditScreen::Uses uses;
    uses.chatList = groupRef(container.read(chatServiceProvider), &ChatService::chatList);
    uses.folders = container.read(folderChangesProvider);
    return uses;
}

// Makes the page without showing it, so it can be put on an existing stack or returned from an
// openSection builder; both are done in this file. A folder of std::nullopt means a new one, with
// chats as its starting content.
FolderEditScreen* newFolderEditPage(ProviderContainer& container, std::optional<ChatFolder> folder,
                                    std::vector<QString> chats, QWidget* parent) {
    auto* screen = new FolderEditScreen(folderEditUsesOf(container), std::move(folder), std::move(chats), parent);
    QObject::connect(screen, &FolderEditScreen::closeRequested, screen, [screen] {
        // popPageOf reports whether it removed the page. When it did not, for instance because the
        // screen stands in no stack, the widget is closed directly; without this fallback
        // closeRequested would have no effect there.
        if (!PageStack::popPageOf(screen)) screen->close();
    });
    return screen;
}

void openFolderEdit(QWidget* from, ProviderContainer& container, std::optional<ChatFolder> folder,
                    std::vector<QString> chats) {
    // folder and chats are captured by copy and handed on as copies, not moved, so the builder
    // does not depend on this call's arguments and gives the same page if it is run more than
    // once.
    openSection(from, container, [&container, folder, chats](QWidget* parent) -> QWidget* {
        return newFolderEditPage(container, folder, chats, parent);
    });
}

NewMessageScreen::Uses newMessageUsesOf(ProviderContainer& container) {
    NewMessageScreen::Uses uses;
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    uses.contacts = groupRef(service, &ChatService::contacts);
    uses.chatList = groupRef(service, &ChatService::chatList);
    uses.directory = groupRef(service, &ChatService::directory);
    uses.profile = groupRef(service, &ChatService::profile);
    uses.officialBot = container.read(serviceAccountsProvider).officialBot;
    // The order of the tests matters: the service may be null, profile() is called only when the
    // group is offered, and the watch or its value may still be missing. If any test fails, ownId
    // keeps its default. The id is a snapshot; a profile that arrives later does not fill it in.
    if (service && service->offers(ChatGroup::profile))
        if (const auto own = service->profile().watchOwnProfile(); own && own->value()) uses.ownId = own->value()->userId;
    return uses;
}

void openNewMessage(QWidget* from, ProviderContainer& container) {
    openSection(from, container, [&container](QWidget* parent) -> QWidget* {
        auto* screen = new NewMessageScreen(newMessageUsesOf(container), parent);
        QObject::connect(screen, &NewMessageScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
        // The member picker takes this page's place.
        screen->rows()->setNewGroupAction([screen, &container] {
            auto active = container.notifier(chatPaneActiveProvider);
            PageStack* stack = PageStack::of(screen);
            // The tests run left to right, and popping is a side effect among them. With the pane
            // active and in its column the first test fails, so the page is not popped and the
            // section opens from the page itself. Otherwise the page goes first, and top() is then
            // the page that was beneath it, from which the new section opens. The stack is fetched
            // before the pop, because the page can no longer be relied on to find it afterwards.
            if (!(active->state() && active->column()) && stack && PageStack::popPageOf(screen) && stack->top()) {
                openSection(stack->top(), container, Section{SectionKind::newGroup});
                return;
            }
            openSection(screen, container, Section{SectionKind::newGroup});
        });
        QObject::connect(screen, &NewMessageScreen::openChatRequested, screen,
                         [screen, &container](const QString& id, const QString& title) {
                             // In the pane the chat takes the page's place by itself; over a
                             // page stack this page goes first, so back leads to the list.
                             auto active = container.notifier(chatPaneActiveProvider);
                             PageStack* stack = PageStack::of(screen);
                             if (!(active->state() && active->column()) && stack && PageStack::popPageOf(screen) &&
                                 stack->top()) {
                                 // Opened from the page now on top, since this screen has just
                                 // been popped. With a list below the new message page, the stack
                                 // goes from list and new message to list, and then the chat opens
                                 // over the list.
                                 openChat(stack->top(), container, id, title);
                                 return;
                             }
                             openChat(screen, container, id, title);
                         });
        return screen;
    });
}

FoldersUses foldersUsesOf(ProviderContainer& container) {
    FoldersUses uses;
    uses.folders = container.read(folderChangesProvider);
    uses.chatList = groupRef(container.read(chatServiceProvider), &ChatService::chatList);
    uses.clock = container.read(clockProvider);
    // A watched value made by hand, because only one field of the tab's state matters here. The
    // first function gives the current value, the second subscribes. It forwards hasAccount on
    // each notice about the state, so a change to some other field can deliver the same value
    // again, for example true after true.
    uses.agentAvailable = Watched<bool>(
        [&container] { return container.read(agentTabProvider).hasAccount; },
        [&container](Watched<bool>::OnChange onChange) {
            return container.listen(agentTabProvider, std::function<void(const AgentTabState&)>(
                                                          [onChange](const AgentTabState& s) { onChange(s.hasAccount); }));
        });
    uses.openSectionsOrder = [&container](QWidget* from) {
        // The uses are filled inside the builder, so the chat list and folders are read when the
        // order screen opens, not when the folders screen was made.
        openSection(from, container, [&container](QWidget* host) -> QWidget* {
            MainSectionsOrderScreen::Uses order;
            order.chatList = groupRef(container.read(chatServiceProvider), &ChatService::chatList);
            order.folders = container.read(folderChangesProvider);
            return new MainSectionsOrderScreen(std::move(order), host);
        });
    };
    uses.editFolder = [&container](QWidget* from, const std::optional<ChatFolder>& folder) {
        // Over this screen, so that leaving the edit screen comes back here.
        if (PageStack* stack = PageStack::of(from))
            stack->push(newFolderEditPage(container, folder, {}, stack), QStringLiteral("folder-edit"));
        else openFolderEdit(from, container, folder);
    };
    return uses;
}

void openFoldersScreen(QWidget* from, ProviderContainer& container) {
    openSection(from, container,
                [&container](QWidget* parent) -> QWidget* { return new FoldersScreen(foldersUsesOf(container), parent); });
}

// Goes straight to the edit screen when folderId names a folder that exists now. Without an id, or
// with one that is no longer found, such as that of a folder deleted meanwhile, it falls back to
// the list of folders, so the call always opens something.
void openFolderScreens(QWidget* from, ProviderContainer& container, const std::optional<QString>& folderId) {
    if (folderId) {
        const ChatFolders shown = container.read(folderChangesProvider)->current();
        if (const ChatFolder* folder = shown.folder(*folderId)) {
            // The folder is passed by value, so the edit screen gets its own copy and does not
            // depend on the local list, which ends with this block.
            openFolderEdit(from, container, *folder);
            return;
        }
    }
    openFoldersScreen(from, container);
}

void openArchive(QWidget* from, ProviderContainer& container, std::optional<QString> folderId) {
    // folderId is captured by copy and passed unchanged to the screen, with std::nullopt when no
    // folder was given.
    openSection(from, container, [from, &container, folderId](QWidget* over) -> QWidget* {
        auto* archive = new ArchiveScreen(archiveUsesOf(container), folderId, over);
        QObject::connect(archive, &ArchiveScreen::openChatRequested, archive,
                         [from, &container](const QString& id, const QString& title) {
                             openChat(from, container, id, title);
                         });
        // Its last chat left the archive.
        QObject::connect(archive, &ArchiveScreen::closeRequested, archive, [archive] { PageStack::popPageOf(archive); });
        return archive;
    });
}

} // namespace tolm::chatlist

namespace tolm {

// The topic menu and topic creation are callbacks that return what the Telegram functions return,
// so the forum screen can use the result without knowing those functions or the container.
ForumUses forumUsesOf(ProviderContainer& container) {
    ForumUses uses;
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    uses.chatList = groupRef(service, &ChatService::chatList);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.clock = container.read(clockProvider);
    uses.topicMenu = [&container](QWidget* context, QPoint at, QString forumId, ChatSummaryPtr topic) {
        return showTelegramTopicMenu(context, container, at, std::move(forumId), std::move(topic));
    };
    uses.createTopic = [&container](QWidget* context, QString forumId) {
        return createTelegramTopic(context, container, std::move(forumId));
    };
    return uses;
}

void openForum(QWidget* from, ProviderContainer& container, QString forumId, QString title) {
    // forumId and title are copied into the builder and passed on as copies, so the page does not
    // depend on the arguments of this call.
    openSection(from, container, [&container, forumId, title](QWidget* over) -> QWidget* {
        auto* forum = new ForumScreen(forumUsesOf(container), forumId, title, over);
        // From the forum's page: what opened it may be gone (a topic that
        // went back to its forum).
        QObject::connect(forum, &ForumScreen::openTopicRequested, forum,
                         [forum, &container](const QString& id, const QString& topic) {
                             openChat(forum, container, id, topic);
                         });
        QObject::connect(forum, &ForumScreen::backRequested, forum, [forum] { PageStack::popPageOf(forum); });
        return forum;
    });
}

} // namespace tolm
