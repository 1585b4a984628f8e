#pragma once
// The body of the screens that pick Telegram people to invite: a search
// field, the picked people as chips, then the typed username (when the
// search names one) and the partners of the Telegram direct chats of one
// login. The owner keeps the picks and decides what a toggle does; a toggle
// from the list ends the search, removing a chip does not.
// Element keys: "tg-people-field", "tg-chip-" + name, "tg-people-list" (the
// typed row first when there is one), "tg-people-none".

#include "base/feed.h"
#include "data/group_ref.h"
#include "features/telegram_manage/telegram_people.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace tolm {

class ChatListOps;
class ChipFlow;
class SearchPill;
namespace contacts {
class PersonTiles;
}

class TelegramPeoplePicker : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The chats whose partners are offered; empty: only typed names.
        GroupRef<ChatListOps> chatList;
    };

    TelegramPeoplePicker(Uses uses, std::optional<QString> account,
                         std::function<void(const PickedPerson&)> onToggle, QWidget* parent = nullptr);
    ~TelegramPeoplePicker() override;

    void setPicked(std::vector<PickedPerson> picked);
    void setQuery(const QString& query);
    // The list's rows as shown: the typed name first when there is one.
    const std::vector<PickedPerson>& shown() const { return shown_; }
    const QString& query() const { return query_; }
    // A tap on a shown row (what the list's tap does).
    void toggle(const PickedPerson& person);
    SearchPill* field() const { return search_; }
    contacts::PersonTiles* list() const { return list_; }
    QLabel* none() const { return none_; }

private:
    void refresh();

    Uses uses_;
    std::optional<QString> account_;
    std::function<void(const PickedPerson&)> onToggle_;
    std::vector<PickedPerson> picked_;
    std::vector<PickedPerson> shown_;
    std::vector<ChatSummaryPtr> chats_;
    QString query_;
    SearchPill* search_ = nullptr;
    ChipFlow* chips_ = nullptr;
    contacts::PersonTiles* list_ = nullptr;
    QLabel* none_ = nullptr;
    Subscription chatsWatch_;
};

} // namespace tolm
