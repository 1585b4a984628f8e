/*
 * Builds the chat list column and wires it to the rest of the desktop. The factory gathers the
 * column's needs from the provider container and hands them to a private widget that hosts the
 * chat list screen. Requests from the screen go out through the pane openers, as a chat or as a
 * section. In the other direction a subscription on the pane tells the screen which chat is open,
 * so it can follow changes made elsewhere.
 */
#include "features/desktop/chat_list_column.h"

#include "features/chat_list/chat_list_page.h"
#include "features/conversation/chat_jumps.h"
#include "widgets/chat_pane.h"

#include <QVBoxLayout>

namespace tolm {
namespace {

// What the column uses beside the chat list's own.
struct ChatListColumnUses {
    chatlist::ChatListUses list;
    Watched<std::optional<OpenChat>> pane;  // the chat in the pane
    PaneOpeners open;
    std::shared_ptr<ChatJumps> jumps;  // where a chat opens at one message
};

class ChatListColumn final : public QWidget {
public:
    ChatListColumn(ChatListColumnUses uses, ChatListHost& host, QWidget* parent)
        : QWidget(parent), open_(std::move(uses.open)), jumps_(std::move(uses.jumps)) {
        setObjectName(QStringLiteral("chat-list-column"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        chatlist::ChatListOptions options;
        options.desktop = host.desktop;
        // The host is captured by reference, so it must outlive this column. Its callback is
        // looked up at the moment of use, so one set after construction still works.
        options.onMainMenu = [&host] {
            if (host.onMenu) host.onMenu();
        };
        // The phone header's own avatar leads to the home's profile tab.
        if (host.onProfile)
            options.onProfile = [&host] {
                // Whether the screen gets a profile callback is settled at construction, but the
                // host's own may be gone by the time of the call, hence the second check.
                if (host.onProfile) host.onProfile();
            };
        screen_ = new chatlist::ChatListScreen(std::move(uses.list), std::move(options), this);
        column->addWidget(screen_, 1);

        connect(screen_, &chatlist::ChatListScreen::openChatRequested, this,
                [this](const QString& id, const QString& title) { open_.chat(this, id, title); });
        screen_->setForumOpens(true);
        connect(screen_, &chatlist::ChatListScreen::openForumRequested, this,
                [this](const QString& forumId, const QString& title) {
                    // The forum's topics in the chat column (or as a page); a topic opens as a chat.
                    open_.section(this, Section{SectionKind::forum, forumId, {title}, false});
                });
        // A found message: its chat opens at it.
        connect(screen_, &chatlist::ChatListScreen::openFoundRequested, this,
                [this](const QString& chatId, const QString& title, const QString& eventId) {
                    // The jump is stored before the chat opens, so that the opening can already
                    // find it. Without an event id the chat opens in the ordinary way.
                    if (jumps_ && !eventId.isEmpty()) jumps_->put(chatId, eventId);
                    open_.chat(this, chatId, title);
                });
        connect(screen_, &chatlist::ChatListScreen::openArchiveRequested, this,
                [this](const std::optional<QString>& folderId) {
                    open_.section(this, sectionNaming(SectionKind::archive, folderId));
                });
        connect(screen_, &chatlist::ChatListScreen::editFoldersRequested, this,
                [this](const std::optional<QString>& folderId) {
                    open_.section(this, sectionNaming(SectionKind::folders, folderId));
                });
        // Followed last, because the callback uses screen_. The pane is the one part of uses not
        // moved from above.
        watch_ = uses.pane.follow([this](const std::optional<OpenChat>& open) {
            screen_->setOpenChat(open ? std::optional(open->roomId) : std::nullopt);
        });
    }

private:
    PaneOpeners open_;
    std::shared_ptr<ChatJumps> jumps_;
    chatlist::ChatListScreen* screen_ = nullptr;
    // As the last member it is destroyed first, while screen_, a child widget, still exists.
    Subscription watch_;
};

} // namespace

ChatListFactory chatListScreenFactory() {
    // The lambda keeps nothing between calls: the providers are read anew for every column, and
    // the parent owns the widget returned.
    return [](ProviderContainer& container, ChatListHost& host, QWidget* parent) -> QWidget* {
        ChatListColumnUses uses;
        uses.list = chatlist::chatListUsesOf(container);
        uses.pane = watched(container, chatPaneProvider);
        uses.open = paneOpenersOf(container);
        uses.jumps = container.read(chatJumpsProvider);
        return new ChatListColumn(std::move(uses), host, parent);
    };
}

} // namespace tolm
