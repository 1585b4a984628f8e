#include "data/matrix/matrix_chat_service.h"

#include "data/http_agent_service.h"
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
      ownGroups(core, client, chatList), mutes(core, client, push, chatList, ownGroups), folders(core, client, push, chatList), pinned(core, client),
      sending(core, client), media(core, client, sending, std::move(goesDirect)), stickers(core, client),
      sharedMedia(core, client), widgets(core, client), directory(core, client), admin(core, client),
      historyMarks(core, client, timeline), drafts(core, client), blocking(core, client), privacy(core, client),
      scheduled(core, client, &sending), search(core, client) {
    core.sendChangesTo(&chatList);
}

MatrixChatService::MatrixChatService(std::shared_ptr<mx::Client> client, QString cacheDir,
                                     ClientInfo clientInfo, QString mediaDir,
                                     std::shared_ptr<FilePushHandoff> pushHandoff,
                                     std::function<bool()> goesDirect,
                                     std::shared_ptr<FileTelegramContactsStore> contactsStore,
                                     ServiceSettings settings, SendQueueStallHook sendQueueStalled)
    : client_(std::move(client)),
      core_(std::make_unique<Core>(client_, std::move(cacheDir), std::move(mediaDir), std::move(contactsStore),
                                   std::move(settings))),
      parts_(std::make_unique<matrix_service::Parts>(*core_, client_, std::move(pushHandoff), std::move(clientInfo),
                                                     std::move(goesDirect))) {
    core_->sendQueue().setStallHook(std::move(sendQueueStalled));
    Answers answers;
    answers.session = &parts_->session;
    answers.pushers = &parts_->push;
    answers.chatList = &parts_->chatList;
    answers.leaving = &core_->leaving();
    answers.profile = &parts_->profile;
    answers.groups = &parts_->groups;
    answers.mutes = &parts_->mutes;
    answers.contacts = &parts_->contacts;
    answers.ownGroups = &parts_->ownGroups;
    answers.telegramGroups = &parts_->ownGroups;
    answers.folders = &parts_->folders;
    answers.pinnedMessages = &parts_->pinned;
    answers.historyMarks = &parts_->historyMarks;
    answers.drafts = &parts_->drafts;
    answers.blocking = &parts_->blocking;
    answers.privacy = &parts_->privacy;
    answers.scheduled = &parts_->scheduled;
    answers.search = &parts_->search;
    answers.timeline = &parts_->timeline;
    answers.media = &parts_->media;
    answers.incoming = &parts_->incoming;
    answers.stickers = &parts_->stickers;
    answers.sharedMedia = &parts_->sharedMedia;
    answers.widgets = &parts_->widgets;
    answers.directory = &parts_->directory;
    answers.admin = &parts_->admin;
    answerWith(answers);
}

MatrixChatService::~MatrixChatService() {
    // Every wait of the service ends from here on, before a part goes: a
    // wait that ends while the parts go finds them gone.
    core_->tasks().cancel();
    // The parts go first: they hold references to Core.
    core_->sendChangesTo(nullptr);
    parts_.reset();
    core_.reset();
}

mx::Client& MatrixChatService::client() const {
    return *client_;
}

HttpAgentService& MatrixChatService::agent() const {
    return core_->agent();
}

const QString& MatrixChatService::language() const {
    return core_->language();
}

void MatrixChatService::setLanguage(QString code) {
    core_->setLanguage(std::move(code));
}

matrix_service::Core& MatrixChatService::core() const {
    return *core_;
}

matrix_service::Parts& MatrixChatService::parts() const {
    return *parts_;
}

void MatrixChatService::setMuteSettings(std::function<MuteSettings*()> settings) {
    parts_->mutes.setSettings(std::move(settings));
}

int MatrixChatService::unstickSendQueues() {
    return core_->sendQueue().unstickSendQueues();
}

} // namespace tolm
