#include "features/notifications/chat_alert_store.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tolm {
namespace {
Q_LOGGING_CATEGORY(lcChatAlerts, "tolm.alerts")
}

bool sameSound(const ChatSound& a, const ChatSound& b) { return a.silent == b.silent && a.address == b.address; }

ChatAlert ChatAlerts::of(const QString& chatId) const {
    for (const auto& [id, alert] : entries_)
        if (id == chatId) return alert;
    return ChatAlert{};
}

ChatAlerts ChatAlerts::withChat(const QString& chatId, const ChatAlert& alert) const {
    ChatAlerts next;
    for (const auto& entry : entries_)
        if (entry.first != chatId) next.entries_.push_back(entry);
    const bool standard = !alert.sound.silent && !alert.sound.address && alert.vibration == ChatVibration::standard;
    if (!standard) next.entries_.emplace_back(chatId, alert);
    return next;
}

ChatAlertsController::ChatAlertsController(std::shared_ptr<ChatAlertStore> store)
    : Notifier(store ? store->initial() : ChatAlerts{}), store_(std::move(store)) {}

void ChatAlertsController::setSound(const QString& chatId, const ChatSound& sound) {
    ChatAlert alert = state().of(chatId);
    alert.sound = sound;
    set(state().withChat(chatId, alert));
}

void ChatAlertsController::setVibration(const QString& chatId, ChatVibration vibration) {
    ChatAlert alert = state().of(chatId);
    alert.vibration = vibration;
    set(state().withChat(chatId, alert));
}

void ChatAlertsController::set(ChatAlerts next) {
    // Equal by sound (address and silence) and vibration: a new title alone is no change.
    const auto same = [](const ChatAlerts& a, const ChatAlerts& b) {
        return std::equal(a.entries().begin(), a.entries().end(), b.entries().begin(), b.entries().end(),
                          [](const auto& x, const auto& y) {
                              return x.first == y.first && sameSound(x.second.sound, y.second.sound) &&
                                     x.second.vibration == y.second.vibration;
                          });
    };
    if (same(next, state())) return;
    setState(next);
    ++saves_;
    if (!store_) return;
    tasks_.spawn([](std::shared_ptr<ChatAlertStore> store, ChatAlerts alerts) -> QCoro::Task<void> {
        try {
            auto saving = store->save(std::move(alerts));
            co_await std::move(saving);
        } catch (const std::exception& e) {
            qCWarning(lcChatAlerts) << "chat alerts not saved:" << e.what();
        }
    }(store_, std::move(next)));
}

const NotifierProvider<ChatAlertsController> chatAlertsProvider(QStringLiteral("chatAlertsProvider"), [](Ref& ref) {
    return std::make_shared<ChatAlertsController>(ref.watch(chatAlertStoreProvider));
});

const Provider<std::shared_ptr<SystemSounds>> systemSoundsProvider(
    QStringLiteral("systemSoundsProvider"),
    [](Ref&) -> std::shared_ptr<SystemSounds> { return std::make_shared<NoSystemSounds>(); });

} // namespace tolm
