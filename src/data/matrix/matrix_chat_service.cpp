#include "data/matrix/matrix_chat_service.h"

#include "data/http_agent_service.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/contacts.h"
#include "data/matrix/core.h"
#include "data/matrix/leaving.h"
#include "data/matrix/names.h"
#include "data/matrix/parts.h"
#include "data/matrix/push.h"
#include "data/matrix/session.h"
#include "data/matrix/timeline.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/client.h"

namespace tolm {

using namespace service;

// The feature parts after Core, in the order of assembly.
struct MatrixChatService::Parts {
    explicit Parts(Core& core)
        : chatList(core), timeline(core), uploads(core), media(core), profile(core), groups(core),
          incoming(core), leaving(core), push(core), session(core), directory(core), admin(core),
          telegram(core), telegramGroup(core), telegramManage(core), ownGroups(core),
          stories(core), comments(core), telegramBots(core), ownStories(core), blockTwo(core),
          telegramBotChats(core), whatsApp(core), instagram(core), stickers(core), folders(core),
          pinned(core), contacts(core), sharedMedia(core), search(core), historyMarks(core),
          blocking(core), privacy(core), widgets(core), drafts(core), names(core) {
        core.parts.chatList = &chatList;
        core.parts.timeline = &timeline;
        core.parts.leaving = &leaving;
        core.parts.push = &push;
        core.parts.session = &session;
        core.parts.contacts = &contacts;
        core.parts.names = &names;
    }

    service::ChatList chatList;
    service::Timeline timeline;
    Uploads uploads;
    Media media;
    Profile profile;
    Groups groups;
    Incoming incoming;
    Leaving leaving;
    Push push;
    Session session;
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
    Contacts contacts;
    SharedMedia sharedMedia;
    Search search;
    HistoryMarks historyMarks;
    Blocking blocking;
    Privacy privacy;
    Widgets widgets;
    Drafts drafts;
    // Names and veils are pieces of the core that the parts share.
    Names names;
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

// ---- session

QCoro::Task<void> MatrixChatService::init() {
    return parts_->session.init();
}

QCoro::Task<void> MatrixChatService::dispose() {
    return parts_->session.dispose();
}

QCoro::Task<void> MatrixChatService::loginWithToken(QString token) {
    return parts_->session.loginWithToken(std::move(token));
}

QCoro::Task<void> MatrixChatService::logout() {
    return parts_->session.logout();
}

QCoro::Task<void> MatrixChatService::logoutEverywhere() {
    return parts_->session.logoutEverywhere();
}

Feed<bool>& MatrixChatService::loggedIn() {
    return parts_->session.loggedIn();
}

Feed<ConnectionStatus>& MatrixChatService::connectionStatus() {
    return parts_->session.connectionStatus();
}

void MatrixChatService::setNetworkAvailable(bool available) {
    parts_->session.setNetworkAvailable(available);
}

// ---- contact names

QCoro::Task<void> MatrixChatService::setContactName(QString userId, std::optional<ContactName> name) {
    return parts_->contacts.setContactName(std::move(userId), std::move(name));
}

FeedPtr<std::map<QString, ContactName>> MatrixChatService::watchContactNames() {
    return parts_->contacts.watchContactNames();
}

// ---- chat list, saved messages, direct chats, people

FeedPtr<tolm::ChatList> MatrixChatService::watchChats() {
    return parts_->chatList.watchChats();
}

QCoro::Task<QString> MatrixChatService::openSavedMessages() {
    return parts_->chatList.openSavedMessages();
}

QCoro::Task<QString> MatrixChatService::startDirectChat(QString username) {
    return parts_->chatList.startDirectChat(std::move(username));
}

QCoro::Task<std::vector<Person>> MatrixChatService::searchPeople(QString query) {
    return parts_->chatList.searchPeople(std::move(query));
}

// ---- leaving and gone chats

QCoro::Task<void> MatrixChatService::deleteChat(QString chatId) {
    return parts_->leaving.deleteChat(std::move(chatId));
}

EventStream<QString>& MatrixChatService::goneChats() {
    return parts_->leaving.goneChats();
}

// ---- timeline

FeedPtr<MessageList> MatrixChatService::watchMessages(QString chatId) {
    return parts_->timeline.watchMessages(std::move(chatId));
}

QCoro::Task<OlderMessages> MatrixChatService::loadOlder(QString chatId) {
    return parts_->timeline.loadOlder(std::move(chatId));
}

QCoro::Task<void> MatrixChatService::sendText(QString chatId, QString text, SendTextOptions options) {
    return parts_->timeline.sendText(std::move(chatId), std::move(text), std::move(options));
}

QCoro::Task<void> MatrixChatService::editText(QString chatId, QString eventId, QString text,
                                              StyleRanges styles) {
    return parts_->timeline.editText(std::move(chatId), std::move(eventId), std::move(text), std::move(styles));
}

QCoro::Task<void> MatrixChatService::forwardMessage(QString fromChatId, QString eventId, QString toChatId) {
    return parts_->timeline.forwardMessage(std::move(fromChatId), std::move(eventId), std::move(toChatId));
}

QCoro::Task<void> MatrixChatService::retrySend(QString chatId, QString eventId) {
    return parts_->timeline.retrySend(std::move(chatId), std::move(eventId));
}

QCoro::Task<void> MatrixChatService::sendAgentCommand(QString chatId, AgentCommand command) {
    return parts_->timeline.sendAgentCommand(std::move(chatId), std::move(command));
}

QCoro::Task<void> MatrixChatService::toggleReaction(QString chatId, QString eventId, QString key) {
    return parts_->timeline.toggleReaction(std::move(chatId), std::move(eventId), std::move(key));
}

QCoro::Task<void> MatrixChatService::deleteMessage(QString chatId, QString eventId) {
    return parts_->timeline.deleteMessage(std::move(chatId), std::move(eventId));
}

QCoro::Task<void> MatrixChatService::hideMessage(QString chatId, QString eventId) {
    return parts_->timeline.hideMessage(std::move(chatId), std::move(eventId));
}

QCoro::Task<void> MatrixChatService::markRead(QString chatId) {
    return parts_->timeline.markRead(std::move(chatId));
}

QCoro::Task<void> MatrixChatService::markReadUpTo(QString chatId, QString eventId) {
    return parts_->timeline.markReadUpTo(std::move(chatId), std::move(eventId));
}

QCoro::Task<std::optional<UnreadStart>> MatrixChatService::unreadStart(QString chatId) {
    return parts_->timeline.unreadStart(std::move(chatId));
}

QCoro::Task<std::vector<Person>> MatrixChatService::readers(QString chatId, QString eventId) {
    return parts_->timeline.readers(std::move(chatId), std::move(eventId));
}

QCoro::Task<void> MatrixChatService::setTyping(QString chatId, bool typing) {
    return parts_->timeline.setTyping(std::move(chatId), typing);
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
