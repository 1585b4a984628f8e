/*
 * Shows a search field, chips for the picks and a list of people, and reports taps through a
 * callback. The chat feed, setQuery and setPicked store their input and then call refresh, which
 * rebuilds chips and rows from chats_, query_ and picked_. The picks here are a copy: a tap
 * changes nothing in picked_ until the owner hands the new picks back through setPicked.
 */
#include "features/telegram_manage/telegram_people_picker.h"

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "features/contacts/people_search.h"
#include "features/groups/new_group_screens.h"
#include "features/telegram_manage/manage_labels.h"
#include "l10n/app_localizations.h"
#include "widgets/search_pill.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

TelegramPeoplePicker::TelegramPeoplePicker(Uses uses, std::optional<QString> account,
                                           std::function<void(const PickedPerson&)> onToggle, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), account_(std::move(account)), onToggle_(std::move(onToggle)) {
    setObjectName(QStringLiteral("tg-people"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    search_ = new SearchPill(l10n.text("tgmAddPeople"), nullptr, this);
    search_->field()->setObjectName(QStringLiteral("tg-people-field"));
    search_->setFill(Theme::of(this).colors.searchPillFill);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 4, 12, 0);
    row->addWidget(search_);
    column->addLayout(row);
    chips_ = new ChipFlow(this);
    auto* chipsRow = new QHBoxLayout;
    chipsRow->setContentsMargins(12, 0, 12, 0);
    chipsRow->addWidget(chips_);
    column->addLayout(chipsRow);
    list_ = new contacts::PersonTiles(this);
    list_->setObjectName(QStringLiteral("tg-people-list"));
    connect(list_, &contacts::PersonTiles::personTapped, this, [this](const Person& person) {
        // The row's id is the Matrix id or, for a typed name, the shown name such as "@anna". This
        // must stay the same expression as the one refresh uses to build the rows, or taps find
        // nobody.
        const auto it = std::find_if(shown_.begin(), shown_.end(), [&person](const PickedPerson& p) {
            return p.mxid.value_or(p.name) == person.mxid;
        });
        if (it != shown_.end()) toggle(*it);
    });
    column->addWidget(list_, 1);
    none_ = new QLabel(this);
    none_->setObjectName(QStringLiteral("tg-people-none"));
    none_->setAlignment(Qt::AlignCenter);
    none_->setWordWrap(true);
    column->addWidget(none_, 1);
    // No chat list: nobody to offer but typed names.
    if (uses_.chatList.offered(ChatGroup::chatList)) {
        // Subscribed after the chips, list and label exist, because the listener's refresh writes
        // to them. chatsWatch_ is the last member declared, so it is destroyed before the fields
        // the listener uses.
        auto feed = uses_.chatList->watchChats();
        chatsWatch_ = feed->listen([this, feed](const ChatRows& chats) {
            chats_ = chats;
            refresh();
        });
    }
    refresh();
}

TelegramPeoplePicker::~TelegramPeoplePicker() = default;

void TelegramPeoplePicker::setPicked(std::vector<PickedPerson> picked) {
    picked_ = std::move(picked);
    refresh();
}

void TelegramPeoplePicker::setQuery(const QString& query) {
    query_ = query;
    refresh();
}

void TelegramPeoplePicker::toggle(const PickedPerson& person) {
    // person can be an element of shown_, which refresh clears. It is therefore handed over first
    // and not read after the callback.
    if (onToggle_) onToggle_(person);
    if (!query_.isEmpty()) {
        search_->field()->clear();
        // A query given through setQuery leaves the field empty, and clearing an empty field
        // reports no change, so the query is reset directly as well.
        setQuery(QString());
    }
}

void TelegramPeoplePicker::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    std::vector<PersonChip*> chips;
    for (const PickedPerson& person : picked_) {
        auto* chip = new PersonChip(Person{person.mxid.value_or(person.name), person.name, person.avatar, {}}, chips_);
        chip->setObjectName(QStringLiteral("tg-chip-") + person.name);
        // The chip keeps its own copy of person, since setPicked can replace picked_ while the
        // chip exists. It calls onToggle_ and not toggle, which would clear the search.
        connect(chip, &PersonChip::removeRequested, this, [this, person](const Person&) {
            if (onToggle_) onToggle_(person);
        });
        chips.push_back(chip);
    }
    chips_->setChips(chips);
    chips_->setVisible(!picked_.empty());

    shown_.clear();
    if (const auto name = typedUsername(query_)) {
        const QString shownName = QStringLiteral("@") + *name;
        // This ref holds just the username, without a Matrix id, and the missing mxid is what
        // marks the row as a typed name further down.
        shown_.push_back(PickedPerson{TelegramPeerRef{std::nullopt, std::nullopt, *name}, shownName, std::nullopt,
                                      std::nullopt});
    }
    // Searching "anna" can give the typed row "@anna" followed by the partners whose titles hold
    // "anna".
    const std::vector<PickedPerson> people = telegramPeople(chats_, l10n, account_, query_);
    shown_.insert(shown_.end(), people.begin(), people.end());
    std::vector<contacts::PersonTileRow> rows;
    for (const PickedPerson& person : shown_) {
        contacts::PersonTileRow row;
        row.person = Person{person.mxid.value_or(person.name), person.name, person.avatar, {}};
        if (!person.mxid) row.status.text = l10n.text("tgmAddByUsername");
        row.picked = std::find(picked_.begin(), picked_.end(), person) != picked_.end();
        row.dot = false;
        rows.push_back(std::move(row));
    }
    list_->setRows(std::move(rows), query_.trimmed());
    // The list and the label have the same stretch and exactly one of them is shown, so it takes
    // the space that is left.
    const bool any = !shown_.empty();
    list_->setVisible(any);
    none_->setVisible(!any);
    none_->setText(query_.isEmpty()
                       ? l10n.text("tgmNobodyInYourTelegram")
                       : l10n.text("tgmNoOneFound"));
}

} // namespace tolm
