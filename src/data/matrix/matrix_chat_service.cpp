#include "data/matrix/matrix_chat_service.h"
#include "data/bridges/local_tunnel_proxy.h"

#include "data/matrix/blocking.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/contacts.h"
#include "data/matrix/drafts.h"
#include "data/matrix/folders.h"
#include "data/matrix/forwarders.h"
#include "data/matrix/core.h"
#include "data/matrix/groups.h"
#include "data/matrix/history_marks.h"
#include "data/matrix/incoming.h"
#include "data/matrix/leaving.h"
#include "data/matrix/media_cache.h"
#include "data/matrix/media_sending.h"
#include "data/matrix/mutes.h"
#include "data/matrix/names.h"
#include "data/matrix/parts.h"
#include "data/matrix/own_groups.h"
#include "data/matrix/pinned.h"
#include "data/matrix/profile.h"
#include "data/matrix/push.h"
#include "data/matrix/scheduled.h"
#include "data/matrix/search.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/session.h"
#include "data/matrix/shared_media.h"
#include "data/matrix/stickers.h"
#include "data/matrix/timeline.h"
#include "data/matrix/widgets.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/client.h"

namespace tolm {

using namespace matrix_service;

matrix_service::Parts::Parts(Core& core, const std::shared_ptr<mx::Client>& client,
                             std::shared_ptr<FilePushHandoff> pushHandoff, ClientInfo clientInfo,
                             std::function<bool()> goesDirect)
    : push(core, client, core.names(), chatList, std::move(pushHandoff)), chatList(core, client, push, incoming),
      timeline(core, client, chatList), incoming(core, client, push, chatList), profile(core, client, core.names()),
      groups(core, client, core.leaving(), push), contacts(core, client, core.names(), chatList),
      session(core, client, core.leaving(), chatList, push, core.names(), incoming, std::move(clientInfo)),
      ownGroups(core, client, chatList), mutes(core, client, push, chatList, ownGroups),
      folders(core, client, push, chatList), pinned(core, client),
      sending(core, client), media(core, client, sending, goesDirect), stickers(core, client),
      sharedMedia(core, client), widgets(core, client), directory(core, client), admin(core, client), agent(core, client),
      historyMarks(core, client, timeline), drafts(core, client), blocking(core, client), privacy(core, client),
      scheduled(core, client, &sending), search(core, client), networkLogins(core, client, chatList),
      telegramFolderLists(core, client), telegramBots(core, client),
      stories(core, client, std::move(goesDirect)), telegramCalls(core, client) {
    core.sendChangesTo(&chatList);
    // The Instagram web login's loopback proxy, over the byte tunnel on the chat host.
    networkLogins.setProxyMaker([](NetworkLogins::TunnelAccess access) {
        return makeInstagramProxy(access.base, std::move(access.token), std::move(access.userId));
    });
}

Assembly::Assembly(const std::shared_ptr<mx::Client>& client, QString cacheDir, ClientInfo clientInfo, QString mediaDir,
                   std::shared_ptr<FilePushHandoff> pushHandoff, std::function<bool()> goesDirect,
                   std::shared_ptr<FileTelegramContactsStore> contactsStore, ServiceSettings settings)
    : core(std::make_unique<Core>(client, std::move(cacheDir), std::move(mediaDir), std::move(contactsStore),
                                  std::move(settings))),
      parts(std::make_unique<Parts>(*core, client, std::move(pushHandoff), std::move(clientInfo),
                                    std::move(goesDirect))) {}

Assembly::~Assembly() {
    // Every wait of the service ends from here on, before a part goes: a
    // wait that ends while the parts go finds them gone.
    core->tasks().cancel();
    // The parts go first: they hold references to Core.
    core->sendChangesTo(nullptr);
    parts.reset();
    core.reset();
}

MatrixChatService::MatrixChatService(std::shared_ptr<mx::Client> client, QString cacheDir,
                                     ClientInfo clientInfo, QString mediaDir,
                                     std::shared_ptr<FilePushHandoff> pushHandoff,
                                     std::function<bool()> goesDirect,
                                     std::shared_ptr<FileTelegramContactsStore> contactsStore,
                                     ServiceSettings settings, SendQueueStallHook sendQueueStalled)
    : MatrixChatService(client,
                        std::make_unique<Assembly>(client, std::move(cacheDir), std::move(clientInfo),
                                                   std::move(mediaDir), std::move(pushHandoff),
                                                   std::move(goesDirect), std::move(contactsStore),
                                                   std::move(settings)),
                        std::move(sendQueueStalled)) {}

MatrixChatService::MatrixChatService(std::shared_ptr<mx::Client> client, std::unique_ptr<Assembly> assembly,
                                     SendQueueStallHook sendQueueStalled)
    : client_(std::move(client)), assembly_(std::move(assembly)) {
    Core& core = *assembly_->core;
    Parts& parts = *assembly_->parts;
    core.sendQueue().setStallHook(std::move(sendQueueStalled));
    Answers answers;
    answers.session = &parts.session;
    answers.pushers = &parts.push;
    answers.chatList = &parts.chatList;
    answers.leaving = &core.leaving();
    answers.profile = &parts.profile;
    answers.groups = &parts.groups;
    answers.mutes = &parts.mutes;
    answers.contacts = &parts.contacts;
    answers.ownGroups = &parts.ownGroups;
    answers.telegramGroups = &parts.ownGroups;
    answers.folders = &parts.folders;
    answers.pinnedMessages = &parts.pinned;
    answers.historyMarks = &parts.historyMarks;
    answers.drafts = &parts.drafts;
    answers.blocking = &parts.blocking;
    answers.privacy = &parts.privacy;
    answers.scheduled = &parts.scheduled;
    answers.search = &parts.search;
    answers.timeline = &parts.timeline;
    answers.media = &parts.media;
    answers.incoming = &parts.incoming;
    answers.stickers = &parts.stickers;
    answers.stickerCatalogs = &parts.stickers;
    answers.sharedMedia = &parts.sharedMedia;
    answers.widgets = &parts.widgets;
    answers.directory = &parts.directory;
    answers.admin = &parts.admin;
    answers.agent = &parts.agent;
    answers.networkLogins = &parts.networkLogins;
    answers.telegramFolderLists = &parts.telegramFolderLists;
    answers.telegramBots = &parts.telegramBots;
    answers.telegramStories = &parts.stories;
    answerWith(answers);
}

MatrixChatService::~MatrixChatService() = default;

mx::Client& MatrixChatService::client() const {
    return *client_;
}

TelegramCallChats& MatrixChatService::telegramCallChats() const {
    return assembly_->parts->telegramCalls;
}

const QString& MatrixChatService::language() const {
    return assembly_->core->language();
}

void MatrixChatService::setLanguage(QString code) {
    assembly_->core->setLanguage(std::move(code));
}

void MatrixChatService::setMuteSettings(std::function<MuteSettings*()> settings) {
    assembly_->parts->mutes.setSettings(std::move(settings));
}

int MatrixChatService::unstickSendQueues() {
    return assembly_->core->sendQueue().unstickSendQueues();
}

} // namespace tolm
