#include "features/desktop/chat_list_column.h"

#include "features/chat_list/archive_screen.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/chat_list/folders_screen.h"
#include "features/chat_list/forum_screen.h"
#include "widgets/chat_pane.h"
#include "features/desktop/plain_chat_list.h"

#include <QVBoxLayout>

namespace tolm {
namespace {

class ChatListColumn final : public QWidget {
public:
    ChatListColumn(ProviderContainer& container, ChatListHost& host, QWidget* parent)
        : QWidget(parent), container_(container) {
        setObjectName(QStringLiteral("chat-list-column"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        screen_ = new chatlist::ChatListScreen(container, {host.desktop, [&host] {
                                                               if (host.onMenu) host.onMenu();
                                                           }},
                                               this);
        column->addWidget(screen_, 1);
        column->addWidget(new SignOutButton(host.service, this));

        connect(screen_, &chatlist::ChatListScreen::openChatRequested, this,
                [this](const QString& id, const QString& title) { openChat(this, container_, id, title); });
        screen_->setForumOpens(true);
        connect(screen_, &chatlist::ChatListScreen::openForumRequested, this,
                [this](const QString& forumId, const QString& title) { openForum(forumId, title); });
        // The message itself is not sought yet: its chat opens.
        connect(screen_, &chatlist::ChatListScreen::openFoundRequested, this,
                [this](const QString& chatId, const QString& title, const QString&) {
                    openChat(this, container_, chatId, title);
                });
        connect(screen_, &chatlist::ChatListScreen::openArchiveRequested, this,
                [this](const std::optional<QString>& folderId) {
                    openSection(this, container_, [this, folderId](QWidget* over) -> QWidget* {
                        auto* archive = new chatlist::ArchiveScreen(container_, folderId, over);
                        connect(archive, &chatlist::ArchiveScreen::openChatRequested, archive,
                                [this](const QString& id, const QString& title) {
                                    openChat(this, container_, id, title);
                                });
                        // Its last chat left the archive.
                        connect(archive, &chatlist::ArchiveScreen::closeRequested, archive,
                                [archive] { PageStack::popPageOf(archive); });
                        return archive;
                    });
                });
        connect(screen_, &chatlist::ChatListScreen::editFoldersRequested, this,
                [this](const std::optional<QString>& folderId) {
                    chatlist::openFolderScreens(this, container_, folderId);
                });
        watch_ = container_.listen(
            chatPaneProvider,
            std::function<void(const std::optional<OpenChat>&)>([this](const std::optional<OpenChat>& open) {
                screen_->setOpenChat(open ? std::optional(open->roomId) : std::nullopt);
            }),
            true);
    }

private:
    // The forum's topics in the chat column (or as a page); a topic opens as a chat.
    void openForum(const QString& forumId, const QString& title) {
        openSection(this, container_, [this, forumId, title](QWidget* over) -> QWidget* {
            auto* forum = new ForumScreen(container_, forumId, title, over);
            connect(forum, &ForumScreen::openTopicRequested, forum,
                    [this](const QString& id, const QString& topic) { openChat(this, container_, id, topic); });
            connect(forum, &ForumScreen::backRequested, forum, [forum] { PageStack::popPageOf(forum); });
            return forum;
        });
    }

    ProviderContainer& container_;
    chatlist::ChatListScreen* screen_ = nullptr;
    Subscription watch_;
};

} // namespace

ChatListFactory chatListScreenFactory() {
    return [](ProviderContainer& container, ChatListHost& host, QWidget* parent) -> QWidget* {
        return new ChatListColumn(container, host, parent);
    };
}

} // namespace tolm
