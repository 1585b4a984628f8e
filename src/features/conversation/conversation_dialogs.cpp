/*
 * Builds the chat's dialogs and turns the way each one closes into a typed answer. A make function
 * or constructor picks the wording from the chat and lays out the widgets; the matching coroutine
 * opens the dialog without blocking, waits until it finishes and reads the result code. An empty
 * optional stands for backing out, so callers have to test it before they look at the value
 * inside. Optional check boxes stay null when they are not offered, and a missing box reads as
 * unchecked. The date sheet differs in that its wheels write to a model and are refilled from it
 * after every turn.
 */
#include "features/conversation/conversation_dialogs.h"

#include "data/folder_rules.h"
#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/theme/theme.h"
#include "widgets/wheel_picker.h"
#include "widgets/texts/chat_text.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


namespace tolm {

namespace {

// The dialog's body text and check rows in the theme's dialog body style.
void dressDialogText(QWidget* text, const QWidget* under, bool secondary = false) {
    // The theme is looked up from under and not from the text itself, so the caller decides whose
    // theme applies.
    const Theme& theme = Theme::of(under);
    const TextStyle& body = theme.text.dialogBody;
    text->setFont(body.font());
    QPalette palette = text->palette();
    const QColor color = secondary ? theme.colors.textSecondary : body.colorOr(theme.colors.dialogText);
    // Labels and check boxes do not take their text colour from the same palette role in every
    // style, so one colour goes to all three roles and the helper serves both kinds of widget.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Highlight, theme.colors.accent);
    text->setPalette(palette);
}

} // namespace

// The box for everyone is made only with offer set; otherwise forAll_ stays null and peer has no
// effect.
DeleteMessagesDialog::DeleteMessagesDialog(int count, bool offer, const std::optional<QString>& peer,
                                           QWidget* parent)
    : ThemedDialog(parent) {
    setObjectName(QStringLiteral("delete-messages-dialog"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    setTitle(l10n.plural("deleteMessagesTitle", count));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The title goes through the plural rules of the language, but the question has just two
    // forms: a count of 1 takes the first, 2 or more the second.
    auto* question = new QLabel(l10n.text(count == 1 ? "deleteOneQuestion" : "deleteManyQuestion"), content);
    question->setWordWrap(true);
    dressDialogText(question, parent);
    column->addWidget(question);
    if (offer) {
        // With a peer the row names that person; without one it speaks of everyone.
        forAll_ = new QCheckBox(peer ? l10n.textWith("deleteAlsoFor", {{"name", *peer}}) : l10n.text("deleteForEveryone"),
                                content);
        forAll_->setObjectName(QStringLiteral("delete-for-all"));
        forAll_->setMinimumHeight(48);
        dressDialogText(forAll_, parent);
        column->addSpacing(8);
        column->addWidget(forAll_);
    }
    setContent(content);
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel->setObjectName(QStringLiteral("delete-cancel"));
    delete_ = new DialogButton(l10n.text("msgActionDelete"), true, this);
    delete_->setObjectName(QStringLiteral("delete-confirm"));
    addAction(cancel);
    addAction(delete_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
}

// The null test comes first, as a dialog without the offer has no box; its answer is then false.
DeleteChoice DeleteMessagesDialog::choice() const { return {forAll_ && forAll_->isChecked()}; }

// Gives the choice after Delete and nothing after Cancel, Escape or any other way of closing.
QCoro::Task<std::optional<DeleteChoice>> askDeleteMessages(QWidget* parent, int count, bool offer,
                                                          std::optional<QString> peer) {
    auto* made = new DeleteMessagesDialog(count, offer, peer, parent);
    QPointer<DeleteMessagesDialog> dialog = made;
    // Returns at once, so the event loop keeps running and the answer can only come through the
    // finished signal.
    made->open();
    // Named first: GCC 12 destroys an awaiter made inside co_await twice.
    auto finished = qCoro(made, &QDialog::finished);
    co_await std::move(finished);
    // The parent may have been destroyed during the wait and have taken the dialog along, so from
    // here on it is reached only through the guarded pointer.
    if (!dialog) co_return std::nullopt;
    // Deletion is put off until control is back in the event loop, which is why the result and the
    // box can still be read below.
    dialog->deleteLater();
    if (dialog->result() != QDialog::Accepted) co_return std::nullopt;
    co_return dialog->choice();
}

// ---- clearing the history

namespace {

// The two flags count as one case in the wording, the note and the offer below.
bool isAnySavedChat(const ChatSummary& chat) { return chat.isSaved || chat.isTelegramSaved; }

// The part of a title before its first space.
QString titleFirstWord(const QString& title) {
    // "Anna Maria" has its space at 4 and gives "Anna"; a title without a space is used whole.
    const qsizetype space = title.indexOf(u' ');
    return space < 0 ? title : title.left(space);
}

// The parent is also where the row's theme comes from, so it must already sit under a themed
// widget.
QCheckBox* dialogCheckRow(const QString& key, const QString& label, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(key);
    box->setMinimumHeight(48);
    box->setCursor(Qt::PointingHandCursor);
    dressDialogText(box, parent);
    return box;
}

} // namespace

bool canClearChatHistory(const ChatSummary& chat) { return canClearHistory(chat); }

bool offersClearForAll(const ChatSummary& chat) {
    // The saved chats are ruled out separately because a chat flagged as direct may be one of
    // them.
    return chat.network == ChatNetwork::telegram && chat.isDirect && !isAnySavedChat(chat);
}

QString clearHistoryQuestion(const AppLocalizations& l10n, const ChatSummary& chat) {
    // The order of the tests decides the wording: saved chats come before direct ones, direct ones
    // before channels, and whatever is left is asked about as a group.
    if (isAnySavedChat(chat)) return l10n.text("clearHistorySaved");
    const QString title = chatTitle(l10n, chat);
    if (chat.isDirect) return l10n.textWith("clearHistoryDirect", {{"chat", title}});
    if (chat.isBroadcast) return l10n.textWith("clearHistoryChannel", {{"chat", title}});
    return l10n.textWith("clearHistoryGroup", {{"chat", title}});
}

std::optional<QString> clearHistoryNote(const AppLocalizations& l10n, const ChatSummary& chat) {
    // Tested before the network, so a saved chat has no note on any of them.
    if (isAnySavedChat(chat)) return std::nullopt;
    // There is no default label, so a compiler that checks switches can point out a network added
    // later; the return after the switch covers any other value.
    switch (chat.network) {
    case ChatNetwork::telegram: return std::nullopt;
    case ChatNetwork::whatsapp: return l10n.text("clearHistoryNoteWhatsApp");
    case ChatNetwork::instagram: return l10n.text("clearHistoryNoteInstagram");
    case ChatNetwork::vantor: return l10n.text("clearHistoryNoteOwn");
    }
    return std::nullopt;
}

// Takes finished texts and knows nothing of chats. The note and the check row are each left out
// when their text is missing, and also_ then stays null.
ClearHistoryDialog::ClearHistoryDialog(const QString& question, const std::optional<QString>& note,
                                       const std::optional<QString>& alsoLabel, QWidget* parent)
    : ThemedDialog(parent) {
    setObjectName(QStringLiteral("clear-history-dialog"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    setTitle(l10n.text("clearHistoryTitle"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QLabel(question, content);
    body->setObjectName(QStringLiteral("clear-history-question"));
    body->setWordWrap(true);
    dressDialogText(body, parent);
    column->addWidget(body);
    if (note) {
        // The gap is added inside the branch, so a missing note leaves no empty space; the check
        // row below does the same.
        column->addSpacing(8);
        auto* shown = new QLabel(*note, content);
        shown->setObjectName(QStringLiteral("clear-history-note"));
        shown->setWordWrap(true);
        dressDialogText(shown, parent, true);
        column->addWidget(shown);
    }
    if (alsoLabel) {
        column->addSpacing(12);
        also_ = dialogCheckRow(QStringLiteral("clear-history-also"), *alsoLabel, content);
        column->addWidget(also_);
    }
    setContent(content);
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel->setObjectName(QStringLiteral("clear-history-cancel"));
    confirm_ = new DialogButton(l10n.text("clearHistoryTitle"), true, this);
    confirm_->setObjectName(QStringLiteral("clear-history-confirm"));
    addAction(cancel);
    addAction(confirm_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

// Without the check row also_ is null and the answer is false, so clearing several chats at once
// asks only for the user's own side.
HistoryClearing ClearHistoryDialog::choice() const { return {also_ && also_->isChecked()}; }

// Words the dialog for one chat by its title and for several in general terms. Null entries are
// skipped for the notes, and a lone null entry gets the general wording.
ClearHistoryDialog* makeClearHistoryDialog(QWidget* parent, const std::vector<ChatSummaryPtr>& chats) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    const ChatSummary* single = chats.size() == 1 ? chats.front().get() : nullptr;
    std::vector<QString> notes;
    // Each different note is gathered once. Two WhatsApp chats give one note, which is shown;
    // WhatsApp with Instagram gives two, so none is. A Telegram chat adds nothing, so WhatsApp
    // with Telegram still shows the WhatsApp note.
    for (const auto& chat : chats)
        if (chat)
            if (auto note = clearHistoryNote(l10n, *chat); note && std::find(notes.begin(), notes.end(), *note) == notes.end())
                notes.push_back(*note);
    const QString question = single ? clearHistoryQuestion(l10n, *single) : l10n.text("clearHistorySelected");
    // Chats whose notes differ show none.
    const std::optional<QString> note = notes.size() == 1 ? std::optional<QString>(notes.front()) : std::nullopt;
    std::optional<QString> also;
    // The box names one person, so it needs a single chat; for a title "Anna Maria" its label says
    // "Anna".
    if (single && offersClearForAll(*single))
        also = l10n.textWith("clearHistoryAlsoFor", {{"name", titleFirstWord(chatTitle(l10n, *single))}});
    return new ClearHistoryDialog(question, note, also, parent);
}

QCoro::Task<std::optional<HistoryClearing>> confirmClearHistory(QWidget* parent, std::vector<ChatSummaryPtr> chats) {
    // Null entries go before the dialog is made, because it counts the chats: one null and one
    // real chat become a single chat, asked about by its title. With nothing left, no dialog
    // opens.
    std::erase(chats, nullptr);
    if (chats.empty()) co_return std::nullopt;
    ClearHistoryDialog* dialog = makeClearHistoryDialog(parent, chats);
    // Kept in a variable before the await for the reason given in askDeleteMessages. The function
    // passed in reads the closed dialog and turns its result into the answer.
    auto shown = openAndWait(dialog, [](ClearHistoryDialog& d) -> std::optional<HistoryClearing> {
        if (d.result() != QDialog::Accepted) return std::nullopt;
        return d.choice();
    });
    std::optional<HistoryClearing> answer = co_await std::move(shown);
    co_return answer;
}

// ---- deleting the chat

QString deleteChatLabel(const AppLocalizations& l10n, const ChatSummary& chat) {
    return l10n.text(chat.isDirect ? "chatMenuDelete" : "chatMenuLeave");
}

BridgedDeleteDialog::BridgedDeleteDialog(const QString& title, QWidget* parent) : ThemedDialog(parent) {
    setObjectName(QStringLiteral("telegram-delete-dialog"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    setTitle(l10n.text("deleteChatTitle"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QLabel(l10n.textWith("deleteChatBridged", {{"chat", title}}), content);
    body->setObjectName(QStringLiteral("telegram-delete-question"));
    body->setWordWrap(true);
    dressDialogText(body, parent);
    column->addWidget(body);
    column->addSpacing(12);
    also_ = dialogCheckRow(QStringLiteral("telegram-delete-also"), l10n.textWith("deleteAlsoFor", {{"name", title}}), content);
    column->addWidget(also_);
    setContent(content);
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel->setObjectName(QStringLiteral("telegram-delete-cancel"));
    confirm_ = new DialogButton(l10n.text("msgActionDelete"), true, this);
    confirm_->setObjectName(QStringLiteral("delete-chat-confirm"));
    addAction(cancel);
    addAction(confirm_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

// Needs no null test, unlike the other dialogs' choices, since the constructor always makes the
// box.
ChatDeletion BridgedDeleteDialog::choice() const { return {also_->isChecked()}; }

// Chooses between two kinds of dialog: a direct chat on any network but vantor gets the one with
// the box, while vantor's direct chats and all groups and channels get a plain confirmation.
ThemedDialog* makeDeleteChatDialog(QWidget* parent, const ChatSummary& chat) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    const QString title = chatTitle(l10n, chat);
    if (chat.isDirect && chat.network != ChatNetwork::vantor) return new BridgedDeleteDialog(title, parent);
    // The same key as the confirm button of BridgedDeleteDialog, so that button is found under one
    // name whichever dialog was made.
    ConfirmOptions options{QStringLiteral("delete-chat-confirm"), true, std::nullopt};
    QString question;
    QString action;
    if (chat.isDirect) {
        question = l10n.textWith("deleteChatOwnDirect", {{"chat", title}});
        options.detail = l10n.text("deleteChatOwnDirectExplain");
        action = l10n.text("msgActionDelete");
    } else {
        question = l10n.textWith("leaveGroupQuestion", {{"chat", title}});
        // A network with its own explanation of leaving supplies the detail; where it has none,
        // the general text stands in.
        options.detail = bridgeLeaveGroupExplain(l10n, chat.network).value_or(l10n.text("leaveGroupOwnExplain"));
        action = l10n.text("leaveGroupAction");
    }
    auto* dialog = new ConfirmDialog(action, question, options, parent);
    dialog->setObjectName(QStringLiteral("delete-chat-dialog"));
    return dialog;
}

// Gives nothing for a null chat, without opening a dialog, and nothing when the user backs out.
QCoro::Task<std::optional<ChatDeletion>> confirmDeleteChat(QWidget* parent, ChatSummaryPtr chat) {
    if (!chat) co_return std::nullopt;
    ThemedDialog* dialog = makeDeleteChatDialog(parent, *chat);
    auto shown = openAndWait(dialog, [](ThemedDialog& d) -> std::optional<ChatDeletion> {
        if (d.result() != QDialog::Accepted) return std::nullopt;
        // Only the bridged direct chat's dialog offers both sides.
        if (auto* bridged = qobject_cast<BridgedDeleteDialog*>(&d)) return bridged->choice();
        // The plain confirmation has no box, so accepting it means the user's own side only.
        return ChatDeletion{false};
    });
    std::optional<ChatDeletion> answer = co_await std::move(shown);
    co_return answer;
}

namespace {
// The answer of the not-sent dialog's Delete; Retry accepts it.
constexpr int kNotSentDelete = 2;
} // namespace

// Three outcomes share the dialog's one result code: Retry gives Accepted (1), Delete gives
// kNotSentDelete (2), and dismissing gives Rejected (0).
ThemedDialog* makeNotSentDialog(QWidget* parent, const QString& title) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    auto* dialog = new ThemedDialog(parent);
    dialog->setObjectName(QStringLiteral("not-sent-dialog"));
    dialog->setTitle(title);
    auto* remove = new DialogButton(l10n.text("notSentDelete"), true, dialog);
    remove->setObjectName(QStringLiteral("failed-delete"));
    auto* retry = new DialogButton(l10n.text("notSentRetry"), false, dialog);
    retry->setObjectName(QStringLiteral("failed-retry"));
    dialog->addAction(remove);
    dialog->addAction(retry);
    // The code must differ from QDialog's own 0 and 1, or askNotSent would take Delete for a
    // dismissal or a retry.
    QObject::connect(remove, &QPushButton::clicked, dialog, [dialog] { dialog->done(kNotSentDelete); });
    QObject::connect(retry, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

// A false inside the optional means delete while an empty optional means dismissed, so a caller
// has to tell these two apart.
QCoro::Task<std::optional<bool>> askNotSent(QWidget* parent, QString title) {
    auto shown = openAndWait(makeNotSentDialog(parent, title), [](ThemedDialog& d) -> std::optional<bool> {
        if (d.result() == QDialog::Accepted) return true;
        if (d.result() == kNotSentDelete) return false;
        return std::nullopt;
    });
    std::optional<bool> answer = co_await std::move(shown);
    co_return answer;
}

// The model is built from today before any wheel, as the year wheel's size and the first sync()
// are read from it.
JumpToDateSheet::JumpToDateSheet(QDate today, QWidget* parent) : QDialog(parent), model_(today) {
    setObjectName(QStringLiteral("jump-to-date-sheet"));
    // Without a parent the sheet itself is the source of the theme and the texts.
    const Theme& theme = Theme::of(parent ? parent : this);
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The sheet's own insets in place of the title's usual ones.
    QLabel* title = makeSheetTitle(l10n.text("chooseDate"), theme, this);
    title->setContentsMargins(0, 0, 0, 0);
    auto* titleBox = new QVBoxLayout;
    setScaledMargins(this, titleBox, QMarginsF(22, 12, 22, 4));
    titleBox->addWidget(title);
    column->addLayout(titleBox);

    const WheelPicker::Look look = [](const Theme& t) { return t.text.dialogBody; };
    // Makes a label function that starts at first: number(1) labels index 0 as "1" and index 4 as
    // "5".
    const auto number = [](int first) { return [first](int i) { return QString::number(first + i); }; };
    // The day and month wheels start empty because their ranges depend on the chosen date; sync()
    // fills them. The year range stays fixed, so that wheel is complete at once: a model from 2020
    // to 2024 gives 2024 - 2020 + 1 = 5 rows.
    day_ = new WheelPicker(0, number(1), look, this);
    month_ = new WheelPicker(0, number(1), look, this);
    year_ = new WheelPicker(model_.lastYear() - model_.firstYear() + 1, number(model_.firstYear()), look, this);
    day_->setObjectName(QStringLiteral("jump-day"));
    month_->setObjectName(QStringLiteral("jump-month"));
    year_->setObjectName(QStringLiteral("jump-year"));
    day_->setOffset(10);
    month_->setOffset(-10);
    year_->setOffset(-24);
    // The wheels touch, so their accent lines run across the whole band.
    auto* band = new QHBoxLayout;
    setScaledMargins(this, band, QMarginsF(0, 12, 0, 12));
    band->setSpacing(0);
    band->addWidget(day_, 1);
    // The stretch factors 1, 2 and 1 give the month half of the band's width.
    band->addWidget(month_, 2);
    band->addWidget(year_, 1);
    column->addLayout(band);

    go_ = makeSheetButton(l10n.text("jumpToDateGo"), theme, this, 14);
    go_->setObjectName(QStringLiteral("jump-to-date"));
    auto* buttonBox = new QVBoxLayout;
    setScaledMargins(this, buttonBox, QMarginsF(16, 15, 16, 16));
    buttonBox->addWidget(go_);
    column->addLayout(buttonBox);
    setScaledMinimumWidth(this, 320);

    connect(go_, &QPushButton::clicked, this, &QDialog::accept);
    // A wheel reports an index, and the value is the first of its current range plus that index.
    // The model is changed first and sync() then reads it back, so the wheels show what the model
    // accepted; the month and year work alike.
    connect(day_, &WheelPicker::turned, this, [this](int i) {
        model_.setDay(model_.firstDay() + i);
        sync();
    });
    connect(month_, &WheelPicker::turned, this, [this](int i) {
        model_.setMonth(model_.firstMonth() + i);
        sync();
    });
    connect(year_, &WheelPicker::turned, this, [this](int i) {
        model_.setYear(model_.firstYear() + i);
        sync();
    });
    // Fills the day and month wheels for the first time, so it must come after all three are made.
    sync();
}

// Each wheel shows the model's range and value after any change, so a shorter
// month or the last year pulls the day and the month back into range.
void JumpToDateSheet::sync() {
    const QLocale locale(AppLocalizations::of(parentWidget() ? parentWidget() : this).localeName());
    // Copied into locals so the label functions hold plain values and do not depend on the sheet
    // or on a later state of the model.
    const int firstMonth = model_.firstMonth();
    const int firstDay = model_.firstDay();
    // Only the position is set here, because the year range does not change while the sheet lives.
    year_->setIndex(model_.year() - model_.firstYear());
    month_->setItems(model_.lastMonth() - firstMonth + 1,
                     [locale, firstMonth](int i) { return monthWheelName(locale, firstMonth + i); },
                     model_.month() - firstMonth);
    // With days 1 to 28 and the 28th chosen, this gives 28 - 1 + 1 = 28 rows and index 28 - 1 =
    // 27.
    day_->setItems(model_.lastDay() - firstDay + 1, [firstDay](int i) { return QString::number(firstDay + i); },
                   model_.day() - firstDay);
}

void JumpToDateSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

// Follows the same course as askDeleteMessages: open, wait, check that the sheet still exists,
// then read it before its deferred deletion. Only the button gives a date; closing the sheet
// another way gives none.
QCoro::Task<std::optional<QDate>> askJumpDate(QWidget* parent, QDate today) {
    auto* made = new JumpToDateSheet(today, parent);
    QPointer<JumpToDateSheet> sheet = made;
    made->open();
    auto finished = qCoro(made, &QDialog::finished);
    co_await std::move(finished);
    if (!sheet) co_return std::nullopt;
    sheet->deleteLater();
    if (sheet->result() != QDialog::Accepted) co_return std::nullopt;
    co_return sheet->model().chosen();
}

} // namespace tolm
