/*
 * Edits the first and last name of a contact and, for a saved one, offers its deletion. Both
 * changes go through setContactName: a name stores, an empty optional deletes. The page runs them
 * as coroutines in its task scope and closes itself once they succeed, while a ChatException
 * leaves it open with an error snack. One flag, saving_, blocks a second save and a removal during
 * a save, and refresh() carries it to the button and the scaffold.
 */
#include "features/chat_info/edit_contact_screen.h"

#include "widgets/copy_row.h"

#include "data/chat_service_core.h"
#include "data/ops/contact_ops.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm {

namespace {

// Makes a frameless input for a section card: the transparent base lets the card show through. The
// starting text is cut to the same limit that typing has, so a longer stored name opens shortened.
QLineEdit* nameField(const QString& key, const QString& text, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(text.left(EditContactScreen::kMaxLength), parent);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->setMaxLength(EditContactScreen::kMaxLength);
    field->setFrame(false);
    field->setFixedHeight(50);
    field->setTextMargins(21, 0, 21, 0);
    const Theme& theme = Theme::of(parent);
    field->setFont(theme.text.rowTitle.font());
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.colors.text);
    palette.setColor(QPalette::PlaceholderText, theme.colors.textSecondary);
    field->setPalette(palette);
    return field;
}

} // namespace

// Splits at the first space only and trims both parts: " Ana Maria  Silva " gives "Ana" and "Maria
// Silva". A single word becomes the first name with an empty last name, and blank input gives two
// empty parts.
ContactName splitShownName(const QString& shown) {
    const QString trimmed = shown.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0) return ContactName{trimmed, QString()};
    return ContactName{trimmed.left(blank), trimmed.mid(blank + 1).trimmed()};
}

// Gives true only when the user confirmed and the deletion ended without a ChatException. An empty
// contacts reference gives false even after a yes.
QCoro::Task<bool> deleteContact(QWidget* from, GroupRef<ContactOps> contacts, QString userId) {
    // The widget can be destroyed while the dialog or the request is pending, so the error is
    // shown only if it still exists.
    QPointer<QWidget> guard = from;
    const AppLocalizations l10n = AppLocalizations::of(from);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("contact-delete-confirm");
    options.destructive = true;
    auto asking = confirm(from, l10n.text("contactDeleteAction"), l10n.text("contactDeleteQuestion"), options);
    const bool yes = co_await std::move(asking);
    if (!yes || !contacts) co_return false;
    try {
        auto deleting = contacts->setContactName(userId, std::nullopt);
        co_await std::move(deleting);
    } catch (const ChatException& error) {
        if (guard) showInfoError(guard, error);
        co_return false;
    }
    co_return true;
}

EditContactScreen::EditContactScreen(GroupRef<ContactOps> contacts, QString userId, ContactName initial,
                                     bool saved, QWidget* parent)
    : QWidget(parent), contacts_(std::move(contacts)), userId_(std::move(userId)), saved_(saved) {
    setObjectName(QStringLiteral("edit-contact-screen"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(l10n.text("contactEditTitle"), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { close(); });

    done_ = new GlyphButton(Glyph::check, [](const Theme& theme) { return theme.colors.headerIcon; }, scaffold_);
    done_->setObjectName(QStringLiteral("contact-save"));
    done_->setToolTip(l10n.text("contactDone"));
    connect(done_, &QToolButton::clicked, this, [this] { tasks_.spawn(save()); });
    scaffold_->addAction(done_);
    auto* spacer = new QWidget(scaffold_);
    spacer->setFixedWidth(5);
    scaffold_->addAction(spacer);

    auto* list = new GroupedList(scaffold_);
    auto* top = new QWidget(list);
    top->setFixedHeight(8);
    list->add(top);
    auto* card = list->add(new SectionCard(21.0, list));
    first_ = card->add(nameField(QStringLiteral("contact-first-name"), initial.firstName,
                                 l10n.text("contactFirstNameHint"), card));
    last_ = card->add(nameField(QStringLiteral("contact-last-name"), initial.lastName,
                                l10n.text("contactLastNameHint"), card));
    list->add(new SectionNote(l10n.text("contactNameNote"), list));
    // Only a contact that is already saved has something to delete, so a new one gets no delete
    // row.
    if (saved_) {
        auto* deleteCard = list->add(new SectionCard(64.0, list));
        auto* row = deleteCard->add(new SettingsRow(l10n.text("contactDeleteRow"), std::nullopt, deleteCard));
        row->setObjectName(QStringLiteral("contact-delete"));
        row->setTitleColor(Theme::of(this).colors.danger);
        row->setLeading(new RowGlyph(Glyph::delete_outline, [](const Theme& theme) { return theme.colors.danger; }, row));
        row->setOnTap([this] { tasks_.spawn(remove()); });
    }
    scaffold_->setBody(list);
    connect(first_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(last_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(first_, &QLineEdit::returnPressed, last_, [this] { last_->setFocus(Qt::OtherFocusReason); });
    // Return reaches save() even while the button is disabled, so save() checks validity and
    // saving_ itself.
    connect(last_, &QLineEdit::returnPressed, this, [this] { tasks_.spawn(save()); });
    first_->setFocus(Qt::OtherFocusReason);
    // Sets the button's first state, since the initial texts were set before textChanged was
    // connected.
    refresh();
}

// The coroutines use this page's members after they resume, so they are cancelled before those
// members go.
EditContactScreen::~EditContactScreen() { tasks_.cancel(); }

// Only the first name is required; one made of spaces counts as empty.
bool EditContactScreen::valid() const { return !first_->text().trimmed().isEmpty(); }

void EditContactScreen::refresh() {
    done_->setEnabled(valid() && !saving_);
    scaffold_->setBusy(saving_);
}

void EditContactScreen::close() {
    // Outside a page stack there is nothing to pop, so the page just hides.
    if (!PageStack::popPageOf(this)) hide();
}

QCoro::Task<void> EditContactScreen::save() {
    if (saving_ || !valid()) co_return;
    // Set before the first suspension, so a second click or Return finds it and leaves at once.
    saving_ = true;
    refresh();
    const ContactName name{first_->text().trimmed(), last_->text().trimmed()};
    try {
        auto saving = contacts_->setContactName(userId_, name);
        co_await tasks_.run(std::move(saving));
    } catch (const ChatException& error) {
        // Cleared on failure so that the user can correct the name or try again; the typed text
        // stays in the fields.
        saving_ = false;
        refresh();
        showInfoError(this, error);
        co_return;
    }
    // Saving stays set: the page goes.
    close();
}

QCoro::Task<void> EditContactScreen::remove() {
    if (saving_) co_return;
    auto asking = deleteContact(this, contacts_, userId_);
    const bool deleted = co_await tasks_.run(std::move(asking));
    // A declined question or a failed deletion keeps the page open; deleteContact has already
    // shown the error.
    if (deleted) close();
}

void openEditContact(QWidget* from, ProviderContainer& container, GroupRef<ContactOps> contacts,
                     const QString& userId, const ContactName& initial, bool saved) {
    // A page stack gets the screen as a pushed page without a parent; elsewhere openSection
    // supplies the parent through the builder, which holds its own copies of the arguments.
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new EditContactScreen(contacts, userId, initial, saved), QStringLiteral("edit-contact"), userId);
        return;
    }
    openSection(from, container, [contacts, userId, initial, saved](QWidget* parent) -> QWidget* {
        return new EditContactScreen(contacts, userId, initial, saved, parent);
    });
}

} // namespace tolm
