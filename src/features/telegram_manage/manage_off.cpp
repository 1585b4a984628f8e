/*
 * Replaces the set of switched-off ids instead of editing it in place, and watches the login so
 * that a change there builds an empty one.
 */
#include "features/telegram_manage/manage_off.h"

#include "data/providers.h"

namespace tolm {

void TelegramManageOff::add(const QString& id) {
    if (holds(id)) return;
    std::set<QString> next = state();
    next.insert(id);
    setState(std::move(next));
}

const NotifierProvider<TelegramManageOff> telegramManageOffProvider(
    QStringLiteral("telegramManageOffProvider"), [](Ref& ref) {
        watchLogin(ref);
        return std::make_shared<TelegramManageOff>();
    });

} // namespace tolm
