#pragma once
// The built parts of MatrixChatService, in the order of assembly: each part
// is given the library client and the parts it calls in its constructor. Two links point to parts
// made later (the push part to the chat list, the chat list to the incoming
// part); those are only called once the service runs. The names and the
// leaving part belong to the core (core.h).

#include "data/client_info.h"
#include "data/matrix/blocking.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/contacts.h"
#include "data/matrix/drafts.h"
#include "data/matrix/folders.h"
#include "data/matrix/forwarders.h"
#include "data/matrix/groups.h"
#include "data/matrix/history_marks.h"
#include "data/matrix/incoming.h"
#include "data/matrix/media_cache.h"
#include "data/matrix/media_sending.h"
#include "data/matrix/mutes.h"
#include "data/matrix/network_logins.h"
#include "data/matrix/own_groups.h"
#include "data/matrix/pinned.h"
#include "data/matrix/profile.h"
#include "data/matrix/push.h"
#include "data/matrix/scheduled.h"
#include "data/matrix/search.h"
#include "data/matrix/session.h"
#include "data/matrix/shared_media.h"
#include "data/matrix/stories.h"
#include "data/matrix/stickers.h"
#include "data/matrix/telegram_bot_chats.h"
#include "data/matrix/telegram_calls.h"
#include "data/matrix/telegram_folder_lists.h"
#include "data/matrix/timeline.h"
#include "data/matrix/widgets.h"
#include "data/service_settings.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolm::matrix_service {

class Core;

struct Parts {
    // The inputs only one part uses go to that part alone.
    Parts(Core& core, const std::shared_ptr<mx::Client>& client, std::shared_ptr<FilePushHandoff> pushHandoff,
          ClientInfo clientInfo, std::function<bool()> goesDirect);
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    Push push;
    ChatList chatList;
    Timeline timeline;
    Incoming incoming;
    Profile profile;
    Groups groups;
    Contacts contacts;
    Session session;
    OwnGroups ownGroups;
    Mutes mutes;
    Folders folders;
    Pinned pinned;
    MediaSending sending;
    Media media;
    Stickers stickers;
    SharedMedia sharedMedia;
    Widgets widgets;
    Directory directory;
    Admin admin;
    Agent agent;
    HistoryMarks historyMarks;
    Drafts drafts;
    Blocking blocking;
    Privacy privacy;
    Scheduled scheduled;
    Search search;
    NetworkLogins networkLogins;
    TelegramFolderLists telegramFolderLists;
    TelegramBotChats telegramBots;
    Stories stories;
    TelegramCalls telegramCalls;
};

// The core and the parts one service is assembled from. A service owns its
// assembly; whoever made it may keep a reference to look inside while the
// service lives (tests of the parts do).
struct Assembly {
    Assembly(const std::shared_ptr<mx::Client>& client, QString cacheDir, ClientInfo clientInfo, QString mediaDir,
             std::shared_ptr<FilePushHandoff> pushHandoff, std::function<bool()> goesDirect,
             std::shared_ptr<FileTelegramContactsStore> contactsStore, ServiceSettings settings = {});
    ~Assembly();
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    std::unique_ptr<Core> core;
    // Made after the core and gone before it: they hold references to it.
    std::unique_ptr<Parts> parts;
};

} // namespace tolm::matrix_service
