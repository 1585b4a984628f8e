/*
 * Decides which menu actions a message gets by testing its state and the caller's flags one action
 * at a time. offeredActions gathers them in a fixed order that the phone look uses as it is; on
 * the desktop it adds file and copy actions and sorts the lot by desktopOrderWeight.
 * offeredChosenActions builds the shorter list for several chosen messages. Nothing is stored
 * between calls, and select and delete_ are offered for whatever message comes in.
 */
#include "features/conversation/message_actions.h"

#include <algorithm>

namespace tolm {

namespace {

bool captioned(MessageKind kind) {
    switch (kind) {
    case MessageKind::image:
    case MessageKind::file:
    case MessageKind::voice:
    case MessageKind::gif:
    case MessageKind::video:
        return true;
    default:
        return false;
    }
}

// An attachment is required whatever the kind. Audio counts here and a GIF does not, the reverse
// of captioned, so a GIF gets no folder or save-as item on the desktop.
bool fileLike(const ChatMessage& m) {
    if (!m.attachment) return false;
    switch (m.kind) {
    case MessageKind::image:
    case MessageKind::file:
    case MessageKind::voice:
    case MessageKind::audio:
    case MessageKind::video:
        return true;
    default:
        return false;
    }
}

} // namespace

// The fractions slot actions between whole groups without renumbering them. An own text message
// gathered as reply, copy, forward, select, edit, delete_ has weights 0, 4, 5, 7, 1, 8, so edit
// moves up behind reply.
double desktopOrderWeight(MessageAction action) {
    using A = MessageAction;
    switch (action) {
    case A::reply:
    case A::quote: return 0;
    case A::copySelected: return 0.5;
    case A::edit: return 1;
    case A::pin:
    case A::unpin:
    case A::retractVote: return 2;
    case A::cancelDownload: return 2.9;
    case A::showInFolder:
    case A::save:
    case A::faveSticker:
    case A::unfaveSticker: return 3;
    case A::saveAs: return 3.1;
    case A::copyImage: return 3.2;
    case A::copyFilename: return 3.3;
    case A::copyPhone: return 3.4;
    case A::copy: return 4;
    case A::copyLink: return 4.5;
    case A::forward: return 5;
    case A::translate: return 6;
    case A::select: return 7;
    case A::delete_: return 8;
    case A::copyChosen:
    case A::forwardChosen:
    case A::deleteChosen:
    case A::clearChosen: return 9;
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new action; until it has a weight it sorts last.
    return 9;
}

bool isDelivered(const ChatMessage& message) {
    return message.status == MessageStatus::sent || message.status == MessageStatus::read;
}

bool hasCopyableText(const ChatMessage& message) {
    if (message.kind == MessageKind::text) return true;
    return captioned(message.kind) && !message.text.trimmed().isEmpty();
}

std::vector<MessageAction> offeredActions(const ChatMessage& m, const MessageMenuInputs& in) {
    using A = MessageAction;
    const bool delivered = isDelivered(m);
    const bool text = hasCopyableText(m);
    std::vector<A> out;
    auto offer = [&](bool when, A action) {
        if (when) out.push_back(action);
    };
    offer(delivered && in.canPost, A::reply);
    offer(delivered && in.canPost && in.canQuote && !m.text.trimmed().isEmpty() && text, A::quote);
    // On the desktop a link under the pointer takes the place of the plain copy: copyLink is
    // offered further down instead.
    offer(text && !(in.desktop && in.linkUnderPointer), A::copy);
    offer(delivered && m.kind != MessageKind::encrypted && m.kind != MessageKind::telegramService, A::forward);
    offer(delivered && in.canPin && in.pinned, A::unpin);
    // A telegramService message can be pinned only when it carries a poll.
    offer(delivered && in.canPin && !in.pinned && m.kind != MessageKind::encrypted &&
              !(m.kind == MessageKind::telegramService && !m.poll),
          A::pin);
    offer(delivered && in.canRetractVote, A::retractVote);
    offer(!in.desktop && delivered && m.attachment &&
              (m.kind == MessageKind::image || m.kind == MessageKind::video || m.kind == MessageKind::gif ||
               m.kind == MessageKind::file || m.kind == MessageKind::audio),
          A::save);
    // stickerFavorite has three states. An empty one equals neither true nor false, so both
    // sticker items stay out.
    offer(delivered && in.stickerFavorite == true, A::unfaveSticker);
    offer(delivered && in.stickerFavorite == false, A::faveSticker);
    offer(text && in.canTranslate, A::translate);
    offer(true, A::select);
    offer(delivered && in.canPost && m.isMine && m.kind == MessageKind::text, A::edit);
    offer(true, A::delete_);
    if (in.desktop) {
        offer(in.copySelected, A::copySelected);
        offer(in.linkUnderPointer, A::copyLink);
        offer(fileLike(m) && delivered && in.downloading, A::cancelDownload);
        offer(fileLike(m) && delivered, A::showInFolder);
        offer(fileLike(m) && delivered, A::saveAs);
        offer(delivered && m.kind == MessageKind::image && m.attachment, A::copyImage);
        offer(m.contact && !m.contact->phone.isEmpty(), A::copyPhone);
        offer(delivered && (m.kind == MessageKind::file || m.kind == MessageKind::audio) && m.attachment &&
                  !m.attachment->name.isEmpty(),
              A::copyFilename);
        // The desktop groups the items by what they do; equal weights keep
        // the order they were gathered in.
        std::stable_sort(out.begin(), out.end(),
                         [](A a, A b) { return desktopOrderWeight(a) < desktopOrderWeight(b); });
    }
    return out;
}

std::vector<MessageAction> offeredChosenActions(const ChosenMenuInputs& in) {
    std::vector<MessageAction> out;
    if (in.anyText) out.push_back(MessageAction::copyChosen);
    if (in.allDelivered) out.push_back(MessageAction::forwardChosen);
    out.push_back(MessageAction::deleteChosen);
    out.push_back(MessageAction::clearChosen);
    return out;
}

} // namespace tolm
