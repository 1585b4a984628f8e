/*
 * Adds or removes one member right in a copy of the set, carrying along the rights tied to it.
 */
#include "data/telegram/telegram_manage_rules.h"

namespace tolm {

TelegramMemberRights withMemberRight(TelegramMemberRights rights, TelegramMemberRight right, bool on) {
    using R = TelegramMemberRight;
    const bool sendsSomething = right == R::media || right == R::stickers || right == R::polls || right == R::links;
    if (on) {
        rights.insert(right);
        if (sendsSomething) rights.insert(R::send);
    } else {
        rights.erase(right);
        // The tie runs one way: removing media leaves send in place.
        if (right == R::send)
            for (R r : {R::media, R::stickers, R::polls, R::links}) rights.erase(r);
    }
    return rights;
}

} // namespace tolm
