/*
 * Draws an account page from a snapshot of its state. The model's change callback and the
 * notifications watch both end in refreshShown, which gathers a Shown value, compares it with the
 * one last drawn and, on a difference, replaces the whole body. The builders take that state from
 * last_ and not from the model, so what is on screen is what was compared. Taps go to the model or
 * the notifications setting, and their effect comes back by the same path. Until a subclass hands
 * over its model through start, the page has a title but no body.
 */
#include "features/accounts/whatsapp_account_frame.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/bridges/bridge.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_service_core.h"
#include "data/host_settings.h"
#include "data/providers.h"
#include "features/accounts/source_note.h"
#include "features/accounts/whatsapp_account_parts.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/accent_button.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/link_opener.h"
#include "widgets/panels.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/with_telegram_badge.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tolm::accounts {

namespace {

QWidget* gap(int height, QWidget* parent) {
    auto* g = new QWidget(parent);
    setScaledFixedHeight(g, height);
    return g;
}

} // namespace

// ---- the shared frame

AccountScreenUses accountScreenUsesOf(ProviderContainer& container,
                                      const Provider<std::shared_ptr<BridgeController>>& bridge) {
    const auto service = container.read(chatServiceOrNoneProvider);
    // notifications and setNotifications stay empty here. Left so, account() leaves out the switch
    // with its note, and shown() reports notifications as on.
    AccountScreenUses uses;
    uses.logins = groupRef(service, &ChatService::networkLogins);
    uses.media = groupRef(service, &ChatService::media);
    uses.controller = container.read(bridge);
    uses.clock = container.read(clockProvider);
    uses.links = container.read(linkOpenerProvider);
    return uses;
}

// Builds the parts that stay for the page's life: the scaffold and an empty host column for the
// body. No body is made here, because the builders need a model and call hooks that are pure
// virtual until the subclass is constructed.
AccountScreen::AccountScreen(AccountScreenUses uses, AccountPageLook look, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), look_(std::move(look)) {
    setObjectName(look_.prefix + QStringLiteral("-screen"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(l10n.text(look_.title), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });
    auto* host = new QWidget;
    hostColumn_ = new QVBoxLayout(host);
    hostColumn_->setContentsMargins(0, 0, 0, 0);
    hostColumn_->setSpacing(0);
    scaffold_->setBody(host);
}

AccountScreen::~AccountScreen() = default;

void AccountScreen::start(std::unique_ptr<AccountPageModel> model) {
    model_ = std::move(model);
    model_->setOnChanged([this] { refreshShown(); });
    notificationsWatch_ = uses_.notifications.listen([this](const bool&) { refreshShown(); });
    refreshShown();
}

AccountScreen::Shown AccountScreen::shown() const {
    Shown s;
    s.body = model_->body();
    // A copy and not the pointer: last_ has to keep the login as it was drawn, or there would be
    // no earlier state to compare with.
    if (const BridgeLogin* l = model_->current()) s.login = *l;
    s.connecting = model_->connecting();
    s.disconnecting = model_->disconnecting();
    s.error = model_->error();
    // Taken for loadFailed alone. accountBodyOf returns that body just when the view has an error,
    // so build() may dereference loadError.
    if (s.body == AccountBody::loadFailed) s.loadError = model_->view().error;
    // Controls of a login group the back end does not answer are not offered.
    s.logins = uses_.logins.offered(ChatGroup::networkLogins);
    s.canConnect = s.logins && canConnect();
    // Nothing here draws this number; a new value is enough to make the snapshots differ and the
    // body be built again.
    s.extra = extraVersion();
    s.notifications = !uses_.notifications || uses_.notifications();
    return s;
}

// Does nothing before start(), as there is no model yet. The first call after it builds, since
// last_ is empty; later, a query that brings the same status gives an equal snapshot and leaves
// the widgets alone.
void AccountScreen::refreshShown() {
    if (!model_) return;
    Shown now = shown();
    if (last_ && *last_ == now) return;
    last_ = std::move(now);
    build();
}

void AccountScreen::build() {
    ++builds_;
    QWidget* body = nullptr;
    // The two dereferences rely on shown(): login is set whenever the body is account, since both
    // come from the same current login, and loadError whenever it is loadFailed.
    switch (last_->body) {
    case AccountBody::loading: body = loading(); break;
    case AccountBody::loadFailed: body = loadFailed(*last_->loadError); break;
    case AccountBody::intro: body = intro(); break;
    case AccountBody::account: body = account(*last_->login); break;
    }
    // The old body may hold the control whose tap got here: it goes on a later turn.
    if (shownBody_) {
        hostColumn_->removeWidget(shownBody_);
        shownBody_->hide();
        shownBody_->deleteLater();
    }
    shownBody_ = body;
    hostColumn_->addWidget(body);
    // A widget added to a parent already on screen is not shown at once by the layout.
    body->show();
}

QWidget* AccountScreen::loading() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new BusyRing(36, 3), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QWidget* AccountScreen::loadFailed(ChatError error) {
    auto* list = new GroupedList;
    list->add(new SectionNote(chatErrorText(AppLocalizations::of(this), error)));
    return list;
}

QWidget* AccountScreen::intro() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* list = new GroupedList;
    list->add(gap(24, nullptr));
    auto* badgeRow = new QWidget;
    auto* badgeLine = new QHBoxLayout(badgeRow);
    badgeLine->setContentsMargins(0, 0, 0, 0);
    auto* badge = new NetworkBadge(look_.network, kAccountsMetrics.whatsappAccount.badge, theme.colors.groupedBackground);
    setScaledFixedSize(badge, QSizeF(kAccountsMetrics.whatsappAccount.badge, kAccountsMetrics.whatsappAccount.badge));
    badgeLine->addWidget(badge, 0, Qt::AlignHCenter);
    list->add(badgeRow);
    list->add(gap(20, nullptr));
    list->add(pageText(l10n.text(look_.intro), theme.text.body, theme.colors.text, true, QMargins(24, 0, 24, 0), nullptr));
    list->add(gap(8, nullptr));
    list->add(new SectionNote(look_.introNote));
    if (last_->canConnect) {
        auto* button = new AccentButton(l10n.text(look_.connect), AccentButton::kPage);
        button->setObjectName(look_.prefix + QStringLiteral("-connect"));
        // A tap does not change this button directly: the model sets its connecting flag and
        // reports a change, and the new body gets a busy button.
        button->setBusy(last_->connecting);
        connect(button, &QAbstractButton::clicked, this, [this] { model_->connect(); });
        list->add(padded(button, QMargins(16, 8, 16, 0), nullptr));
    }
    if (last_->error)
        list->add(errorLine(chatErrorText(l10n, *last_->error), look_.prefix + QStringLiteral("-connect-error"), true,
                            theme, nullptr));
    list->add(gap(8, nullptr));
    list->add(new SectionNote(l10n.text(look_.storageNote)));
    list->add(new SourceNote(look_.network, activeHosts().chatHost, uses_.links));
    list->add(gap(16, nullptr));
    return list;
}

QString AccountScreen::identityOf(const BridgeLogin& login) const {
    // The ghost of the login names the placeholder's colour.
    const BridgeTable table(activeHosts().serverName);
    const auto row = table.of(look_.network);
    return row ? row->ghostOf(login.id) : login.id;
}

// login refers into last_, which the next differing snapshot overwrites while the old body still
// waits for deletion. The tap handlers below therefore capture the login by value.
QWidget* AccountScreen::account(const BridgeLogin& login) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* list = new GroupedList;
    const QString title = titleOf(login);
    ProfileHeader::Options header;
    header.title = title;
    header.subtitle = subtitleOf(login);
    header.avatarSize = kAccountsMetrics.whatsappAccount.avatar;
    auto* avatar = new Avatar(identityOf(login), title, kAccountsMetrics.whatsappAccount.avatar, login.avatar,
                              nullptr, uses_.media);
    list->add(new ProfileHeader(new WithTelegramBadge(kAccountsMetrics.whatsappAccount.avatar, avatar, look_.network, theme.colors.groupedBackground),
                                header));

    // While this holds, the card shows the disconnecting text with a ring, and Reconnect, the
    // state's note and Disconnect are left out. It ends when a status without a current login
    // turns the body into the introduction.
    const bool disconnecting = last_->disconnecting;
    auto* state = new SectionCard(21);
    const StateLine line = stateLine(login.state, disconnecting);
    auto* stateRow = state->add(new InfoRow(l10n.text(line.key)));
    stateRow->setObjectName(look_.prefix + QStringLiteral("-state"));
    stateRow->setMaxLines(1);
    stateRow->setCaptionMaxLines(3);
    // Stored as the enum's number, usual 0, success 1, danger 2, so reordering StateTone changes
    // the property.
    stateRow->setProperty("tone", static_cast<int>(line.tone));
    if (line.tone == StateTone::success) stateRow->setValueColor(theme.colors.success);
    else if (line.tone == StateTone::danger) stateRow->setValueColor(theme.colors.danger);
    if (disconnecting) stateRow->setTrailing(new BusyRing(kAccountsMetrics.whatsappAccount.stateSpinner, kAccountsMetrics.whatsappAccount.stateSpinnerStroke));
    if (login.state == BridgeLoginState::ended && !disconnecting && last_->canConnect) {
        auto* reconnect = state->add(new SettingsRow(l10n.text(look_.reconnect)));
        reconnect->setObjectName(look_.prefix + QStringLiteral("-reconnect"));
        reconnect->setTitleColor(theme.colors.accent);
        // Passing the login makes the model link this account again instead of a new one. While a
        // connect runs the row stays visible, but has no handler and is disabled.
        if (!last_->connecting) reconnect->setOnTap([this, login] { model_->connect(login); });
        reconnect->setEnabled(!last_->connecting);
    }
    list->add(state);
    if (stateNoteShown(login.state) && !disconnecting) {
        auto* note = list->add(new SectionNote(l10n.text(look_.stateNote)));
        note->setObjectName(look_.stateNoteKey);
    }
    // Shared by a failed reconnect and a failed disconnect; the model clears it when the next
    // connect starts.
    if (last_->error)
        list->add(errorLine(chatErrorText(l10n, *last_->error), look_.prefix + QStringLiteral("-connect-error"), false,
                            theme, nullptr));

    list->add(new SectionGap);
    if (uses_.setNotifications) {
        auto* notifyCard = new SectionCard(64);
        auto* notify = notifyCard->add(new SwitchRow(l10n.text(look_.notifications), std::nullopt, last_->notifications));
        notify->setObjectName(look_.prefix + QStringLiteral("-notifications"));
        // The flip goes straight to the setting. When the watch reports the change, the snapshot
        // differs and the switch is built again with the new value.
        notify->setOnChanged(uses_.setNotifications);
        list->add(notifyCard);
        list->add(new SectionNote(l10n.text(look_.doubleNote)));
    }

    if (!disconnecting && last_->logins) {
        auto* card = new SectionCard(64);
        auto* row = card->add(new SettingsRow(l10n.text(look_.disconnect)));
        row->setObjectName(look_.prefix + QStringLiteral("-disconnect"));
        row->setTitleColor(theme.colors.danger);
        row->setOnTap([this, login] {
            const AppLocalizations texts = AppLocalizations::of(this);
            ConfirmOptions options;
            options.confirmKey = look_.prefix + QStringLiteral("-disconnect-confirm");
            options.destructive = true;
            // The model calls the question from its own task, so it checks a guarded pointer
            // instead of relying on this.
            QPointer<QWidget> self = this;
            const QString action = texts.text(look_.disconnectAction);
            const QString question = texts.text(look_.disconnectQuestion);
            model_->disconnect(login, [self, action, question, options]() -> QCoro::Task<bool> {
                // With no page left to ask on, the answer is false, which the model takes as not
                // confirmed. The inner lambda is a coroutine without captures, so it keeps nothing
                // that points into its short-lived closure.
                if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
                return confirm(self, action, question, options);
            });
        });
        list->add(card);
    }
    list->add(new SourceNote(look_.network, activeHosts().chatHost, uses_.links));
    list->add(gap(16, nullptr));
    return list;
}

} // namespace tolm::accounts
