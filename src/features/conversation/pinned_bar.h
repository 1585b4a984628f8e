#pragma once
// The pinned bar under the chat header.
// Element keys: "pinned-bar".

#include "data/chat_service_types.h"
#include "data/models.h"

#include <QPushButton>

#include <optional>

namespace tolm {

// The chat's pinned messages, newest first: the bar shows the count and one
// pin's text; each tap goes to the shown pin and moves on to the next older
// one, round again after the oldest. Hidden without pins or while hidden by
// the owner (messages chosen).
class PinnedBar : public QPushButton {
    Q_OBJECT
public:
    explicit PinnedBar(QWidget* parent = nullptr);

    void setPins(const PinnedMessages& pins);
    const PinnedMessages& pins() const { return pins_; }
    void setSuppressed(bool suppressed);
    // The event id of the pin shown; none without pins.
    std::optional<QString> shownPin() const;
    void restyle();

Q_SIGNALS:
    // A tap on the bar: the pin to show in the list.
    void pinTapped(const QString& eventId);

private:
    void tap();
    void refresh();

    PinnedMessages pins_;
    std::size_t index_ = 0;
    bool suppressed_ = false;
};

} // namespace tolm
