#pragma once
// The pinned message the user hid in each chat.

#include "base/registry/registry.h"
#include "base/task_scope.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace tolm {

// chat id -> id of the pinned message hidden there. An absent text, text that
// is not JSON or JSON that is not an object gives the empty map; only text
// keys with text values are kept.
std::map<QString, QString> decodeHiddenPins(const std::optional<QString>& text);
QString encodeHiddenPins(const std::map<QString, QString>& pins);

class HiddenPinsStore;

// The pinned bars the user hid: chat id -> the newest pin's event id at the
// moment of hiding. The bar stays hidden while that pin is the newest, so a
// newer pin shows it again. Every change saves the whole map through the
// store, not awaited; a failed save is only logged.
class HiddenPins final : public Notifier<std::map<QString, QString>> {
public:
    explicit HiddenPins(std::shared_ptr<HiddenPinsStore> store);

    void hide(const QString& chatId, const QString& eventId);
    // Forgets the chat's entry; nothing is saved when it has none.
    void show(const QString& chatId);
    // Whether the bar of a chat whose newest pin is newestPin stays hidden.
    bool hides(const QString& chatId, const QString& newestPin) const;

private:
    void set(std::map<QString, QString> next);

    std::shared_ptr<HiddenPinsStore> store_;
    TaskScope tasks_;
};

// Over the store of hiddenPinsStoreProvider, made again when it is replaced.
extern const NotifierProvider<HiddenPins> hiddenPinsProvider;

} // namespace tolm
