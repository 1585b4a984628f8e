/*
 * Holds the hidden pins as notifier state and writes them out as one JSON object. hide() and
 * show() change a copy of the map and pass it to set(), which updates the state first and saves
 * afterwards. Without a store the map starts empty and changes stay in memory.
 */
#include "data/hidden_pins.h"

#include "base/json_read.h"
#include "data/preference_stores.h"
#include "data/providers.h"

namespace tolm {

std::map<QString, QString> decodeHiddenPins(const std::optional<QString>& text) {
    std::map<QString, QString> pins;
    if (!text) return pins;
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_object()) return pins;
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.value().is_string())
            pins.emplace(json::qstr(it.key()), json::qstr(it.value().get<std::string>()));
    return pins;
}

QString encodeHiddenPins(const std::map<QString, QString>& pins) {
    auto doc = nlohmann::json::object();
    for (const auto& [chat, event] : pins) doc[chat.toStdString()] = event.toStdString();
    return QString::fromStdString(doc.dump());
}

HiddenPins::HiddenPins(std::shared_ptr<HiddenPinsStore> store)
    : Notifier(store ? store->initial() : std::map<QString, QString>{}), store_(std::move(store)) {}

void HiddenPins::hide(const QString& chatId, const QString& eventId) {
    std::map<QString, QString> next = state();
    next[chatId] = eventId;
    set(std::move(next));
}

void HiddenPins::show(const QString& chatId) {
    if (!state().count(chatId)) return;
    std::map<QString, QString> next = state();
    next.erase(chatId);
    set(std::move(next));
}

// Compares ids only: with A hidden, newest pin A gives true, while B gives false and leaves the
// entry in place.
bool HiddenPins::hides(const QString& chatId, const QString& newestPin) const {
    const auto it = state().find(chatId);
    return it != state().end() && it->second == newestPin;
}

void HiddenPins::set(std::map<QString, QString> next) {
    setState(next);
    if (!store_) return;
    // The lambda captures nothing, because it is gone once this statement ends. Store and map are
    // parameters instead, which the coroutine's frame keeps until the save is done.
    tasks_.spawn([](std::shared_ptr<HiddenPinsStore> store, std::map<QString, QString> map) -> QCoro::Task<void> {
        try {
            auto saving = store->save(std::move(map));
            co_await std::move(saving);
        } catch (const std::exception& e) {
            qCWarning(lcPreferenceStores) << "hidden pins not saved:" << e.what();
        }
    }(store_, std::move(next)));
}

const NotifierProvider<HiddenPins> hiddenPinsProvider(QStringLiteral("hiddenPinsProvider"), [](Ref& ref) {
    return std::make_shared<HiddenPins>(ref.watch(hiddenPinsStoreProvider));
});

} // namespace tolm
