#include "data/matrix/matrix_chat_service.h"

#include "data/http_agent_service.h"
#include "data/matrix/core.h"
#include "data/matrix/leaving.h"
#include "data/matrix/parts.h"
#include "data/telegram/telegram_contacts.h"
#include "features/push/push_handoff.h"
#include "matrix_client/client.h"

namespace tolm {

using namespace service;

// The feature parts after Core, in the order of assembly.
struct MatrixChatService::Parts {
    explicit Parts(Core& core)
        : chatList(core), timeline(core), uploads(core), media(core), profile(core), groups(core),
          incoming(core), leaving(core), directory(core), admin(core),
          telegram(core), telegramGroup(core), telegramManage(core), ownGroups(core),
          stories(core), comments(core), telegramBots(core), ownStories(core), blockTwo(core),
          telegramBotChats(core), whatsApp(core), instagram(core), stickers(core), folders(core),
          pinned(core), sharedMedia(core), search(core), historyMarks(core),
          blocking(core), privacy(core), widgets(core), drafts(core) {
        core.parts.chatList = &chatList;
        core.parts.timeline = &timeline;
        core.parts.leaving = &leaving;
    }

    service::ChatList chatList;
    service::Timeline timeline;
    Uploads uploads;
    Media media;
    Profile profile;
    Groups groups;
    Incoming incoming;
    Leaving leaving;
    // Push and Session (after Leaving) and Contacts (after Pinned) join here.
    Directory directory;
    Admin admin;
    Telegram telegram;
    TelegramGroup telegramGroup;
    TelegramManage telegramManage;
    OwnGroups ownGroups;
    Stories stories;
    Comments comments;
    TelegramBots telegramBots;
    OwnStories ownStories;
    BlockTwo blockTwo;
    TelegramBotChats telegramBotChats;
    WhatsApp whatsApp;
    Instagram instagram;
    service::Stickers stickers;
    Folders folders;
    Pinned pinned;
    SharedMedia sharedMedia;
    Search search;
    HistoryMarks historyMarks;
    Blocking blocking;
    Privacy privacy;
    Widgets widgets;
    Drafts drafts;
};

MatrixChatService::MatrixChatService(std::shared_ptr<mx::Client> client, QString cacheDir,
                                     ClientInfo clientInfo, QString mediaDir,
                                     std::shared_ptr<FilePushHandoff> pushHandoff,
                                     std::function<bool()> goesDirect,
                                     std::shared_ptr<FileTelegramContactsStore> contactsStore,
                                     ServiceSettings settings)
    : core_(std::make_unique<Core>(std::move(client), std::move(cacheDir), std::move(clientInfo),
                                   std::move(mediaDir), std::move(pushHandoff), std::move(goesDirect),
                                   std::move(contactsStore), std::move(settings))),
      parts_(std::make_unique<Parts>(*core_)) {}

MatrixChatService::~MatrixChatService() {
    // The parts go first: they hold references to Core.
    parts_.reset();
    core_.reset();
}

mx::Client& MatrixChatService::client() const {
    return *core_->client;
}

HttpAgentService& MatrixChatService::agent() const {
    return *core_->agent;
}

const QString& MatrixChatService::language() const {
    return core_->language;
}

void MatrixChatService::setLanguage(QString code) {
    core_->language = std::move(code);
}

service::Core& MatrixChatService::core() const {
    return *core_;
}

// ---- leaving and gone chats

QCoro::Task<void> MatrixChatService::deleteChat(QString chatId) {
    return parts_->leaving.deleteChat(std::move(chatId));
}

EventStream<QString>& MatrixChatService::goneChats() {
    return parts_->leaving.goneChats();
}

// ---- memory

QCoro::Task<void> MatrixChatService::trimMemory() {
    core_->releaseIdleRooms(std::chrono::milliseconds(0));
    co_return;
}

int MatrixChatService::unstickSendQueues() {
    return core_->unstickSendQueues();
}

} // namespace tolm
