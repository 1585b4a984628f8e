#pragma once
// The feature parts of MatrixChatService that hold no state and no
// operations yet. A part that grows moves to a source file of its own.

#include "data/matrix/part.h"

namespace tolm::service {

#define TOLM_EMPTY_PART(Name) \
    class Name final : public Part { \
    public: \
        using Part::Part; \
    }

TOLM_EMPTY_PART(Uploads);
TOLM_EMPTY_PART(Media);
TOLM_EMPTY_PART(Profile);
TOLM_EMPTY_PART(Groups);
TOLM_EMPTY_PART(Incoming);
TOLM_EMPTY_PART(Directory);
TOLM_EMPTY_PART(Admin);
TOLM_EMPTY_PART(Telegram);
TOLM_EMPTY_PART(TelegramGroup);
TOLM_EMPTY_PART(TelegramManage);
TOLM_EMPTY_PART(OwnGroups);
TOLM_EMPTY_PART(Stories);
TOLM_EMPTY_PART(Comments);
TOLM_EMPTY_PART(TelegramBots);
TOLM_EMPTY_PART(OwnStories);
TOLM_EMPTY_PART(BlockTwo);
TOLM_EMPTY_PART(TelegramBotChats);
TOLM_EMPTY_PART(WhatsApp);
TOLM_EMPTY_PART(Instagram);
TOLM_EMPTY_PART(Stickers);
TOLM_EMPTY_PART(Folders);
TOLM_EMPTY_PART(Pinned);
TOLM_EMPTY_PART(SharedMedia);
TOLM_EMPTY_PART(Search);
TOLM_EMPTY_PART(HistoryMarks);
TOLM_EMPTY_PART(Blocking);
TOLM_EMPTY_PART(Privacy);
TOLM_EMPTY_PART(Widgets);
TOLM_EMPTY_PART(Drafts);

#undef TOLM_EMPTY_PART

} // namespace tolm::service
