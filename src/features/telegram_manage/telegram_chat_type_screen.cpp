/*
 * Builds the page that switches a chat between private and public, and sends the result. The
 * constructor makes the lasting widgets (scaffold, save button, name field), and rebuild() makes a
 * new body around them each time public_ or busy_ changes. Typing doesn't rebuild: the edit
 * handler updates the fault label and the save button in place. save() decides whether there is
 * anything to send, then saving() sends it as a task, and either puts the page back with an error
 * or refreshes the chat info and closes.
 */
#include "features/telegram_manage/telegram_chat_type_screen.h"

#include "base/registry/registry.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_info.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/page_rebuild.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tolm {

namespace {

// The field cuts off whatever goes past this length, both when typed and when filled from the
// stored username.
constexpr int kTypeNameLimit = 32;

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new fault
// kind. Until it gets a case here, such a fault yields an empty text.
QString telegramNameFaultText(TelegramNameFault fault, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    switch (fault) {
    case TelegramNameFault::startsWithNumber:
        return l10n.text("tgmNamesCantStartWith");
    case TelegramNameFault::invalid:
        return l10n.text("tgmErrorUsernameInvalid");
    case TelegramNameFault::tooShort:
        return l10n.text("tgmNamesMustHaveAt");
    case TelegramNameFault::tooLong:
        return l10n.text("tgmTheNameMustNot");
    }
    return {};
}

TelegramChatTypeScreen::Uses telegramChatTypeUses(ProviderContainer& container) {
    TelegramChatTypeScreen::Uses uses;
    uses.telegramGroups = groupRef<TelegramGroupOps>(container.read(chatServiceProvider), &ChatService::telegramGroups);
    uses.manage = manageUses(container);
    uses.link = telegramInviteLinkUses(container);
    return uses;
}

TelegramChatTypeScreen::TelegramChatTypeScreen(Uses uses, QString chatId, TelegramChatInfo info, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), info_(std::move(info)) {
    setObjectName(QStringLiteral("tg-type"));
    // The page opens on the state the chat has now: a username means public. info_ isn't updated
    // afterwards, so changed() keeps comparing with this starting point.
    public_ = info_.username.has_value();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool channel = info_.kind == TelegramChatKind::channel;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(channel ? l10n.text("tgmChannelType")
                                            : l10n.text("tgmGroupType"),
                                    this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &TelegramChatTypeScreen::backRequested);
    column->addWidget(scaffold_);
    auto* done = new GlyphButton(Glyph::check, [](const Theme& theme) { return theme.colors.headerIcon; }, scaffold_);
    done->setObjectName(QStringLiteral("tg-type-save"));
    done->setToolTip(l10n.text("tgmDone"));
    connect(done, &QToolButton::clicked, this, &TelegramChatTypeScreen::save);
    scaffold_->addAction(done);
    save_ = done;

    // The field is made once and kept hidden under the screen. rebuild() lends it to the body
    // while the public choice is on, so the typed name survives switching back and forth.
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("tg-type-name"));
    name_->setMaxLength(kTypeNameLimit);
    name_->setFrame(false);
    name_->setPlaceholderText(l10n.text("tgmLink"));
    name_->setFont(Theme::of(this).text.rowTitle.font());
    name_->setText(info_.username.value_or(QString()));
    name_->hide();
    // textEdited fires for the user's edits only, not for setText(). The server's answer is
    // dropped first, because faultText() would otherwise keep returning it in place of the check
    // on the new text.
    connect(name_, &QLineEdit::textEdited, this, [this] {
        answerFault_.reset();
        const std::optional<QString> fault = faultText();
        // There is no label while the private choice is shown, as rebuild() sets the pointer to
        // null.
        if (fault_) {
            fault_->setText(fault.value_or(QString()));
            fault_->setVisible(fault.has_value());
        }
        save_->setEnabled(!busy_ && valid());
    });
    // A tap on a choice row rebuilds the page that holds the row: on the next turn.
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    // The first body is built at once, after save_ and name_ exist, since rebuild() uses both
    // without a check.
    rebuild_->now();
}

// closed_ goes first, so a close() reached while the tasks are being cancelled returns without
// popping a page or emitting a signal.
TelegramChatTypeScreen::~TelegramChatTypeScreen() {
    closed_ = true;
    tasks_.cancel();
}

void TelegramChatTypeScreen::setPublic(bool open) {
    if (public_ == open) return;
    public_ = open;
    rebuild_->later();
}

// A private chat needs no name, so whatever the hidden field holds is no fault. Otherwise the
// server's answer comes before the local rules: a name can pass those and still be taken.
std::optional<QString> TelegramChatTypeScreen::faultText() const {
    if (!public_) return std::nullopt;
    if (answerFault_) return answerFault_;
    const auto fault = telegramNameFault(name_->text().trimmed());
    if (!fault) return std::nullopt;
    return telegramNameFaultText(*fault, AppLocalizations::of(this).isRussian());
}

// The server's answer isn't looked at here, so after a refusal the save button is enabled again
// and the same name can be sent once more. An empty name is refused by its own test, whatever
// telegramNameFault() says of it.
bool TelegramChatTypeScreen::valid() const {
    if (!public_) return true;
    const QString name = name_->text().trimmed();
    return !name.isEmpty() && !telegramNameFault(name);
}

// Going private is a change only if there was a username to give up. For a public chat the trimmed
// text is compared: with "books" stored, " books " is unchanged and "books2" is changed. Without a
// stored username, an empty field is also unchanged.
bool TelegramChatTypeScreen::changed() const {
    if (!public_) return info_.username.has_value();
    return name_->text().trimmed() != info_.username.value_or(QString());
}

void TelegramChatTypeScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool channel = info_.kind == TelegramChatKind::channel;
    const Theme& theme = Theme::of(this);
    // A widget is deleted together with its parent, so the field is taken out of the old body
    // before the scaffold gets a new one.
    name_->setParent(this);
    name_->hide();
    // The old label belongs to the old body. Clearing the pointer keeps the edit handler from
    // writing to it when the new body has none.
    fault_ = nullptr;
    save_->setEnabled(!busy_ && valid());
    scaffold_->setBusy(busy_);

    auto* list = new GroupedList;
    list->add(new SectionHeader(channel ? l10n.text("tgmChannelType")
                                        : l10n.text("tgmGroupType")));
    auto* card = list->add(new SectionCard(21));
    auto* privateRow = card->add(new ChoiceTile(channel ? l10n.text("tgmKindPrivateChannel")
                                                        : l10n.text("tgmKindPrivateGroup"),
                                                !public_));
    privateRow->setObjectName(QStringLiteral("tg-type-private"));
    privateRow->setCheckKey(QStringLiteral("tg-type-private-on"));
    privateRow->setOnTap([this] { setPublic(false); });
    auto* publicRow = card->add(new ChoiceTile(channel ? l10n.text("tgmKindPublicChannel")
                                                       : l10n.text("tgmKindPublicGroup"),
                                               public_));
    publicRow->setObjectName(QStringLiteral("tg-type-public"));
    publicRow->setCheckKey(QStringLiteral("tg-type-public-on"));
    publicRow->setOnTap([this] { setPublic(true); });

    QString note;
    if (public_)
        note = channel ? l10n.text("tgmPublicChannelsCanBe")
                       : l10n.text("tgmPublicGroupsCanBe");
    else
        note = channel ? l10n.text("tgmPrivateChannelsCanOnly")
                       : l10n.text("tgmPrivateGroupsCanOnly");
    list->add(new SectionNote(note));

    if (public_) {
        list->add(new SectionHeader(l10n.text("tgmPermanentLink")));
        auto* linkCard = list->add(new SectionCard(64));
        auto* line = linkCard->add(new QWidget);
        line->setMinimumHeight(scaledPixels(this, 50));
        auto* row = new QHBoxLayout(line);
        setScaledMargins(line, row, QMarginsF(21, 0, 16, 0));
        row->setSpacing(0);
        auto* prefix = new QLabel(QString::fromLatin1(kTelegramShortLinkHost) + QLatin1Char('/'), line);
        prefix->setFont(theme.text.body.font());
        prefix->setObjectName(QStringLiteral("tg-type-prefix"));
        row->addWidget(prefix);
        name_->setTextMargins(0, 0, 0, 0);
        name_->setContentsMargins(0, 0, 0, 0);
        // Changing the parent hides a widget in Qt, so the show() below is needed each time, even
        // if the field was visible before.
        name_->setParent(line);
        name_->setEnabled(!busy_);
        name_->show();
        row->addWidget(name_, 1);
        const std::optional<QString> fault = faultText();
        fault_ = pageLabel(fault.value_or(QString()), theme.text.sectionNote, theme.colors.danger, Qt::AlignLeft,
                           QMargins(21, 8, 21, 0));
        fault_->setObjectName(QStringLiteral("tg-type-fault"));
        // The label is added even without a fault, only hidden, so the edit handler can show one
        // later without a rebuild that would move the field during typing.
        fault_->setVisible(fault.has_value());
        list->add(fault_);
        const QString first =
            channel ? l10n.text("tgmPublicLinkNoteChannel")
                    : l10n.text("tgmPublicLinkNoteGroup");
        const QString rules = l10n.text("tgmYouCanUseA");
        // A label, as the note keeps its empty line between the two parts.
        auto* linkNote = pageLabel(first + QStringLiteral("\n\n") + rules, theme.text.sectionNote,
                               theme.colors.textSecondary, Qt::AlignLeft, QMargins(21, 10, 21, 16));
        linkNote->setObjectName(QStringLiteral("tg-type-note"));
        list->add(linkNote);
    } else if (info_.can.invite) {
        // This follows the choice on the page and not the stored state: it appears as soon as the
        // private row is picked, before anything is sent.
        list->add(new TelegramInviteLink(uses_.link, chatId_, channel));
    }
    scaffold_->setBody(list);
}

// Runs once at most. If no page stack could pop this page, the signal leaves the closing to the
// owner.
void TelegramChatTypeScreen::close() {
    if (closed_) return;
    closed_ = true;
    if (!PageStack::popPageOf(this)) Q_EMIT backRequested();
}

void TelegramChatTypeScreen::save() {
    if (busy_) return;
    // This comes before the validity check, so a page with nothing to send closes even if the
    // field is empty.
    if (!changed()) {
        close();
        return;
    }
    if (!valid()) return;
    tasks_.spawn(saving());
}

QCoro::Task<void> TelegramChatTypeScreen::saving() {
    busy_ = true;
    answerFault_.reset();
    // Shows the busy state and disables the field. The name is read from the field afterwards,
    // which works because the field outlives the rebuild.
    rebuild();
    const QString name = public_ ? name_->text().trimmed() : QString();
    try {
        // The two nullopt arguments leave the rest of the chat alone; the first of them is the
        // description, which the edit page sends through the same call.
        auto editing = tasks_.run(uses_.telegramGroups->telegramEditChat(chatId_, std::nullopt, name, std::nullopt));
        co_await std::move(editing);
    } catch (const ChatException& e) {
        busy_ = false;
        // These two errors concern the typed name, so they are stored for the label under the
        // field; the others go to showManageError(). The rebuild() below must come after this, as
        // it reads both answerFault_ and busy_.
        if (e.error() == ChatError::telegramUsernameTaken || e.error() == ChatError::telegramUsernameInvalid)
            answerFault_ = manageErrorText(AppLocalizations::of(this), e);
        else
            showManageError(this, uses_.manage, chatId_, e);
        rebuild();
        co_return;
    }
    // The refresh is asked for before close(), which may take the page away. busy_ stays true
    // after success, so another save() does nothing.
    if (uses_.manage.refreshInfo) uses_.manage.refreshInfo(chatId_);
    close();
}

} // namespace tolm
