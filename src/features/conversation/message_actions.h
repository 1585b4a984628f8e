#pragma once
// What the message menu offers for one message: each action is offered only
// where it can work (a message not delivered yet cannot be replied to,
// forwarded or pinned; the desktop look adds its file and copy actions).

#include "data/models.h"

#include <vector>

namespace tolm {

enum class MessageAction {
    reply, copy, forward, pin, unpin, edit, delete_, showInFolder, save, translate, select, retractVote, quote,
    faveSticker, unfaveSticker, copySelected, copyLink, copyChosen, forwardChosen, deleteChosen, clearChosen,
    cancelDownload, saveAs, copyImage, copyFilename, copyPhone,
};

struct MessageMenuInputs {
    bool desktop = false;
    bool copySelected = false;            // the menu opened over the desktop text selection
    bool linkUnderPointer = false;        // a link that can be copied lies under the pointer
    bool downloading = false;
    std::optional<bool> stickerFavorite;  // none: not a sticker, or unknown
    bool canPost = true;
    bool canPin = false;
    bool pinned = false;
    bool canRetractVote = false;
    bool canQuote = false;                // Telegram chats
    bool canTranslate = true;             // the service translates
};

// The chosen form of the desktop menu, over several chosen messages.
struct ChosenMenuInputs {
    bool anyText = false;
    bool allDelivered = false;
};

bool isDelivered(const ChatMessage& message);
// A text message, or a picture, file, voice note, GIF or video with a caption.
bool hasCopyableText(const ChatMessage& message);

// Where an action stands in the desktop menu: lower first.
double desktopOrderWeight(MessageAction action);

// The actions in the menu's order.
std::vector<MessageAction> offeredActions(const ChatMessage& message, const MessageMenuInputs& in);
std::vector<MessageAction> offeredChosenActions(const ChosenMenuInputs& in);

} // namespace tolm
