#include "features/desktop/chat_list_column.h"

#include "features/chat_list/chat_list_page.h"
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
        screen_ = new chatlist::ChatListScreen(chatlist::chatListUsesOf(container), {host.desktop, [&host] {
                                                               if (host.onMenu) host.onMenu();
                                                           }},
                                               this);
        column->addWidget(screen_, 1);
        column->addWidget(new SignOutButton(host.service, this));

        connect(screen_, &chatlist::ChatListScreen::openChatRequested, this,
                [this](const QString& id, const QString& title) { openChat(this, container_, id, title); });
        screen_->setForumOpens(true);
        connect(screen_, &chatlist::ChatListScreen::openForumRequested, this,
                [this](const QString& forumId, const QString& title) {
                    // The forum's topics in the chat column (or as a page); a topic opens as a chat.
                    openSection(this, container_, Section{SectionKind::forum, forumId, {title}, false});
                });
        // The message itself is not sought yet: its chat opens.
        connect(screen_, &chatlist::ChatListScreen::openFoundRequested, this,
                [this](const QString& chatId, const QString& title, const QString&) {
                    openChat(this, container_, chatId, title);
                });
        connect(screen_, &chatlist::ChatListScreen::openArchiveRequested, this,
                [this](const std::optional<QString>& folderId) {
                    openSection(this, container_,
                                Section{SectionKind::archive, folderId.value_or(QString()), {}, folderId.has_value()});
                });
        connect(screen_, &chatlist::ChatListScreen::editFoldersRequested, this,
                [this](const std::optional<QString>& folderId) {
                    openSection(this, container_,
                                Section{SectionKind::folders, folderId.value_or(QString()), {}, folderId.has_value()});
                });
        watch_ = container_.listen(
            chatPaneProvider,
            std::function<void(const std::optional<OpenChat>&)>([this](const std::optional<OpenChat>& open) {
                screen_->setOpenChat(open ? std::optional(open->roomId) : std::nullopt);
            }),
            true);
    }

private:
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
