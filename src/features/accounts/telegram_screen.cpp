/*
 * Builds the Telegram account page: a spinner, an error, an introduction with a connect button, or
 * the signed-in accounts, whichever the account model's body() calls for. Taps go to the model,
 * which reaches back through hooks set in the constructor to open the login screen, ask before a
 * disconnect and update the chat folders. Changes in the model, the stories rows, the countries
 * table or the notification setting all end in a rebuild, which makes the whole body anew instead
 * of patching it. Nothing that must outlast a change may therefore be kept in the body's widgets.
 */
#include "features/accounts/telegram_screen.h"

#include "base/completion.h"
#include "data/bridges/bridge.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/countries.h"
#include "data/folder_changes.h"
#include "data/host_settings.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/accounts/source_note.h"
#include "features/accounts/telegram_login_screen.h"
#include "features/accounts/telegram_stickers_screen.h"
#include "data/folder_changes_provider.h"
#include "l10n/app_localizations.h"
#include "widgets/accent_button.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/link_opener.h"
#include "widgets/page_rebuild.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/with_telegram_badge.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// The table is made afresh from the active hosts on each call. Where it holds no Telegram bridge,
// the bare login id comes back, so the avatars still get an id to work with.
QString ghostOf(const QString& loginId) {
    const BridgeTable table(activeHosts().serverName);
    const auto bridge = table.of(ChatNetwork::telegram);
    return bridge ? bridge->ghostOf(loginId) : loginId;
}

// A text block of the page: wrapped, in a style and colour of the theme.
QLabel* textBlock(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                  QWidget* parent) {
    // The colour passed in is only the fallback: colorOr prefers the style's own. A caller that
    // must have its colour sets the palette afterwards, as errorLine does.
    return pageLabel(text, style, style.colorOr(color), align, QMargins(21, 8, 21, 8), parent);
}

// The connect button between the page's sides.
QWidget* padded(QWidget* inner, QWidget* parent) {
    // The box takes over the inner widget by reparenting it, so the parent given to that widget at
    // its creation no longer matters.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(int(kSettingsKitMetrics.cardMargin), 8, int(kSettingsKitMetrics.cardMargin), 8);
    inner->setParent(box);
    row->addWidget(inner);
    return box;
}

// The import lands in the app's own sticker packs: offered only where the
// service has the sticker catalogue, the shelf and the Telegram sets.
bool offersStickers(const TelegramScreenUses& uses) {
    return uses.stickerCatalogs.offered(ChatGroup::stickerCatalogs) && uses.stickers.offered(ChatGroup::stickers) &&
           uses.logins.offered(ChatGroup::networkLogins);
}

} // namespace

// Reads the service once and derives each group from that same one. The container is captured by
// reference in the two factories below, so it has to outlive the returned uses and any page
// holding them.
TelegramScreenUses telegramScreenUsesOf(ProviderContainer& container) {
    const auto service = container.read(chatServiceOrNoneProvider);
    TelegramScreenUses uses;
    uses.logins = groupRef(service, &ChatService::networkLogins);
    uses.media = groupRef(service, &ChatService::media);
    uses.stickerCatalogs = groupRef(service, &ChatService::stickerCatalogs);
    uses.stickers = groupRef(service, &ChatService::stickers);
    uses.controller = container.read(telegramProvider);
    uses.clock = container.read(clockProvider);
    uses.folders = container.read(folderChangesProvider);
    uses.countries = watched(container, countriesProvider);
    uses.links = container.read(linkOpenerProvider);
    // Narrowed to the one setting this page shows, as the callback on this watch rebuilds the
    // whole body.
    uses.notifications =
        watched(container, select(settingsProvider, [](const AppSettings& s) { return s.telegramNotifications; }));
    uses.settings = container.notifier(settingsProvider);
    // Holds its own copy of the service pointer, so a login opened later goes to the service the
    // rest of these uses were made from, not to whatever the provider gives by then.
    uses.loginUses = [&container, service] { return telegramLoginUses(container, service); };
    uses.stickersUses = [&container] { return telegramStickersUses(container); };
    uses.stories = telegramStoriesRowsUsesOf(container);
    return uses;
}

TelegramScreen::TelegramScreen(TelegramScreenUses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("telegram-screen"));
    // Made before any watch or model hook, since their callbacks all call later() on it.
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("telegramTitle"), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });

    TelegramAccountModel::Uses model;
    model.logins = uses_.logins;
    model.controller = uses_.controller;
    model.clock = uses_.clock;
    // The task handed to the model ends only when the login screen has been destroyed, so the
    // model can wait for the whole login.
    model.openLogin = [this](TelegramStep step, QString phone) { return openLogin(std::move(step), std::move(phone)); };
    model.confirmDisconnect = [this]() -> QCoro::Task<bool> {
        const AppLocalizations l10n = AppLocalizations::of(this);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("telegram-disconnect-confirm");
        options.destructive = true;
        auto asking = confirm(this, l10n.text("telegramDisconnectAction"), l10n.text("telegramDisconnectQuestion"),
                              options);
        const bool yes = co_await std::move(asking);
        co_return yes;
    };
    // Without folder changes the hook stays unset. With them it holds only a weak pointer, so the
    // model does not keep them alive between calls; the locked pointer is a local of the coroutine
    // and keeps them alive until the change has finished.
    if (auto folders = uses_.folders) {
        std::weak_ptr<FolderChanges> weak = folders;
        model.bindAccountFolder = [weak](BridgeLogin current) -> QCoro::Task<void> {
            auto changes = weak.lock();
            if (!changes) co_return;
            const std::vector<NetworkAccount> accounts{NetworkAccount{current.id, current.name}};
            auto changing = changes->change([accounts](const ChatFolders& set) {
                return withAccounts(set, ChatNetwork::telegram, accounts, true);
            });
            co_await std::move(changing);
        };
    }
    model_ = std::make_unique<TelegramAccountModel>(std::move(model));
    // A change often comes from a tap on a row of the body a rebuild replaces: on the next turn.
    model_->onChanged = [this] { rebuild_->later(); };
    stories_ = std::make_unique<TelegramStoriesRows>(uses_.stories);
    stories_->onChanged = [this] { rebuild_->later(); };
    // A table that is loading or failed counts as empty. phoneLine falls back to the number as
    // stored when it finds no country, so the table's arrival needs a rebuild to bring in the
    // grouped form.
    countriesWatch_ = uses_.countries.follow([this](const AsyncValue<Countries>& value) {
        countries_ = value.valueOr({});
        if (model_) rebuild_->later();
    });
    notificationsWatch_ = uses_.notifications.listen([this](const bool&) { rebuild_->later(); });
    // The first build runs at once, so the page has a body before the constructor returns. It
    // comes last because the build reads the model, the stories rows and the countries set up
    // above.
    rebuild_->now();
}

TelegramScreen::~TelegramScreen() {
    // The model's work stops before the widgets it would touch go.
    model_.reset();
}

// With no page stack around, the new screen is laid over this page as its child. It then needs an
// explicit show(), as Qt keeps a child added to a visible parent hidden until told otherwise.
void TelegramScreen::openStickers() {
    auto* screen = new TelegramStickersScreen(uses_.stickersUses());
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(screen, QStringLiteral("telegram-stickers"));
    } else {
        screen->setParent(this);
        screen->setGeometry(rect());
        screen->show();
    }
}

// Waits for the login screen to be destroyed, however that comes about: done, left, or taken down
// with its parent. The screen's finished(bool) is not read here, so the caller learns only that
// the login is over and must find its outcome elsewhere.
QCoro::Task<void> TelegramScreen::openLogin(TelegramStep step, QString phone) {
    PageStack* stack = PageStack::of(this);
    auto* screen = new TelegramLoginScreen(uses_.loginUses(), std::move(step), std::move(phone));
    Completion<void> closed;
    // Connected without a context object, so the link lasts as long as the login screen and not
    // this page. The lambda's copy of the completion must share its state with the local one, or
    // the wait below would never end.
    QObject::connect(screen, &QObject::destroyed, [closed]() mutable { closed.complete(); });
    if (stack) {
        stack->push(screen, QStringLiteral("telegram-login"));
    } else {
        screen->setParent(this);
        screen->setGeometry(rect());
        screen->show();
    }
    // Nothing after this wait may touch the page: it can be gone by the time the login screen is
    // destroyed.
    auto waiting = closed.wait();
    co_await std::move(waiting);
}

void TelegramScreen::rebuild() {
    // The destructor clears the model first, and all that follows dereferences it.
    if (!model_) return;
    auto* list = new GroupedList(scaffold_);
    switch (model_->body()) {
    case TelegramAccountModel::Body::loading: {
        auto* box = new QWidget(scaffold_);
        auto* centre = new QVBoxLayout(box);
        centre->addStretch();
        centre->addWidget(new BusyRing(box), 0, Qt::AlignCenter);
        centre->addStretch();
        // The spinner replaces the list made above. Left alone, the list would stay a child of the
        // scaffold, and one more would gather there with each rebuild while loading.
        delete list;
        scaffold_->setBody(box);
        return;
    }
    case TelegramAccountModel::Body::failed:
        // Relies on the model reporting failed only when its view carries an error; the account
        // case below likewise needs a status with a current login.
        list->add(new SectionNote(chatErrorText(AppLocalizations::of(this), *model_->view().error), list));
        break;
    case TelegramAccountModel::Body::intro: list->add(intro()); break;
    case TelegramAccountModel::Body::account: list->add(account(*model_->view().status)); break;
    }
    scaffold_->setBody(list);
}

// Dereferences the model's error, so callers check error() first. The introduction centres the
// line under its button; the account page aligns it with the rows.
QWidget* TelegramScreen::errorLine(bool centred) {
    const Theme& theme = Theme::of(this);
    auto* line = textBlock(chatErrorText(AppLocalizations::of(this), *model_->error()), theme.text.rowSubtitle,
                           theme.colors.danger, centred ? Qt::AlignCenter : Qt::AlignLeading, this);
    // The danger colour wins over the style's own.
    QPalette colours = line->palette();
    colours.setColor(QPalette::WindowText, theme.colors.danger);
    line->setPalette(colours);
    line->setObjectName(QStringLiteral("telegram-connect-error"));
    return line;
}

QWidget* TelegramScreen::intro() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    setScaledMargins(block, column, QMarginsF(0, 16, 0, 0));
    column->setSpacing(0);
    auto* badge = new NetworkBadge(ChatNetwork::telegram, 96, theme.colors.groupedBackground, block);
    setScaledFixedSize(badge, QSizeF(96, 96));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addWidget(textBlock(l10n.text("telegramIntro"), theme.text.body, theme.colors.text, Qt::AlignCenter, block));
    column->addWidget(new SectionNote(l10n.text("telegramMainAccountNote"), block));
    // Where logins are not offered the button is left out, but the explaining notes stay.
    if (model_->offersLogins()) {
        AccentButton::Look look = AccentButton::kPage;
        look.height = int(theme.metrics.filledButtonMinHeight);
        auto* button = new AccentButton(l10n.text("telegramConnect"), look, block);
        button->setObjectName(QStringLiteral("telegram-connect"));
        // Set on each build, since the button is new each time and would otherwise lose its busy
        // look when a change during connecting rebuilds the page.
        button->setBusy(model_->connecting());
        connect(button, &QAbstractButton::clicked, this, [this] { model_->connect(); });
        column->addWidget(padded(button, block));
    }
    if (model_->error()) column->addWidget(errorLine(true));
    column->addWidget(new SectionNote(l10n.text("telegramStorageNote"), block));
    column->addWidget(new SourceNote(ChatNetwork::telegram, activeHosts().chatHost,
                                     uses_.links, block));
    return block;
}

// An empty number gives an empty line, and a number with no known country comes back unchanged.
// With a country whose code is 49, the line starts "+49 " and the national digits follow in that
// country's pattern.
QString TelegramScreen::phoneLine(const QString& phone) const {
    if (phone.isEmpty()) return {};
    const auto [country, national] = splitPhone(countries_, phone);
    if (!country) return phone;
    return QStringLiteral("+") + country->code + QLatin1Char(' ') + formatNational(national, country->pattern);
}

// Only the main account's row is keyed: the object name is fixed, so naming the rows of further
// accounts too would make it ambiguous. A running disconnect is passed on to the state line, which
// picks text, tone and spinner together.
QWidget* TelegramScreen::stateRow(const BridgeLogin& login, bool keyed) {
    const Theme& theme = Theme::of(this);
    const bool going = model_->disconnecting(login.id);
    const LoginStateLine line = telegramStateLine(AppLocalizations::of(this), login.state, going);
    auto* row = new InfoRow(line.text, std::nullopt, this);
    row->setCaptionMaxLines(3);
    if (keyed) row->setObjectName(QStringLiteral("telegram-state"));
    QColor colour = theme.colors.text;  // the row's usual colour
    if (line.tone == LoginTone::success) colour = theme.colors.success;
    if (line.tone == LoginTone::danger) colour = theme.colors.danger;
    // For the usual tone the row keeps its own colour and nothing is set.
    if (line.tone != LoginTone::usual) row->setValueColor(colour);
    // Leaves the tone readable on the widget, without having to compare theme colours.
    row->setProperty("stateTone", int(line.tone));
    if (line.spinner) row->setTrailing(new BusyRing(20, 2, std::nullopt, row));
    return row;
}

// The status must have a current login, as it is dereferenced unchecked. That login gets the
// header and the first card, and any others follow as cards of their own.
QWidget* TelegramScreen::account(const BridgeStatus& status) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const BridgeLogin& me = *status.current();
    const bool many = status.logins.size() > 1;
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* avatar = new Avatar(ghostOf(me.id), me.name, 90, me.avatar, nullptr, uses_.media);
    auto* badged = new WithTelegramBadge(90, avatar, ChatNetwork::telegram, theme.colors.groupedBackground);
    ProfileHeader::Options header;
    header.title = me.name;
    const QString phone = phoneLine(me.phone);
    if (!phone.isEmpty()) header.subtitle = phone;
    header.avatarSize = 90;
    column->addWidget(new ProfileHeader(badged, header, block));

    auto* card = new SectionCard(21, block);
    if (!me.username.isEmpty()) {
        auto* username = card->add(new InfoRow(QStringLiteral("@") + me.username, l10n.text("telegramUsernameCaption")));
        username->setObjectName(QStringLiteral("telegram-username"));
    }
    card->add(stateRow(me, true));
    const bool canLogin = model_->offersLogins();
    // Reconnecting is offered only for an ended login, and not while that same login is being
    // disconnected, so the two actions cannot be started against each other from this card.
    if (canLogin && me.state == BridgeLoginState::ended && !model_->disconnecting(me.id)) {
        auto* reconnect = card->add(new SettingsRow(l10n.text("telegramReconnect")));
        reconnect->setObjectName(QStringLiteral("telegram-reconnect"));
        reconnect->setTitleColor(theme.colors.accent);
        // While a connect is under way the row stays visible but gets no handler. The capture
        // copies the login out of the status, so a tap does not depend on the status object that
        // this build read from.
        if (!model_->connecting()) reconnect->setOnTap([this, me] { model_->connect(me); });
    }
    column->addWidget(card);
    if (model_->error()) column->addWidget(errorLine(false));

    // Starts at 1 because logins[0] is taken to be the current login shown above. One login gives
    // no extra card; three give cards for indices 1 and 2, each under its own header.
    for (std::size_t i = 1; i < status.logins.size(); ++i) {
        column->addWidget(new SectionHeader(l10n.text("telegramSecondAccount"), block));
        column->addWidget(otherAccount(status.logins[i]));
    }

    column->addWidget(new SectionGap(block));
    if (canLogin && model_->offersAddAccount()) {
        auto* addCard = new SectionCard(64, block);
        auto* add = addCard->add(new SettingsRow(l10n.text("telegramAddAccount")));
        add->setObjectName(QStringLiteral("telegram-add-account"));
        add->setTitleColor(theme.colors.accent);
        if (!model_->connecting()) add->setOnTap([this] { model_->addAccount(); });
        column->addWidget(addCard);
        column->addWidget(new SectionNote(l10n.text("telegramSecondAccountNote"), block));
    }

    if (uses_.settings) {
        auto* notifyCard = new SectionCard(64, block);
        // With no watch on the setting the switch shows on; otherwise it shows the value at the
        // time of this build.
        auto* notify = notifyCard->add(new SwitchRow(l10n.text("telegramNotifications"), std::nullopt,
                                                     !uses_.notifications || uses_.notifications()));
        notify->setObjectName(QStringLiteral("telegram-notifications"));
        // Captures the settings controller instead of the page. A changed value reaches the page
        // through notificationsWatch_, which rebuilds the row.
        notify->setOnChanged([settings = uses_.settings](bool on) { settings->setTelegramNotifications(on); });
        column->addWidget(notifyCard);
        column->addWidget(new SectionNote(l10n.text("telegramDoubleNotifyNote"), block));
    }

    // The block can be null when there is nothing to show, and then no gap or card is added for
    // it.
    if (QWidget* stories = stories_->block(block)) column->addWidget(stories);

    if (offersStickers(uses_)) {
        column->addWidget(new SectionGap(block));
        auto* stickersCard = new SectionCard(64, block);
        auto* stickers = stickersCard->add(new SettingsRow(l10n.text("telegramStickersRow")));
        stickers->setObjectName(QStringLiteral("telegram-stickers"));
        stickers->setOnTap([this] { openStickers(); });
        column->addWidget(stickersCard);
        column->addWidget(new SectionNote(l10n.text("telegramStickersRowNote"), block));
    }

    // Hidden once the disconnect is running, so it cannot be asked for twice; the state row above
    // tells of the progress.
    if (canLogin && !model_->disconnecting(me.id)) {
        column->addWidget(new SectionGap(block));
        auto* endCard = new SectionCard(64, block);
        // With a single login the plain title is enough. From two on, the row names its account,
        // as each card of otherAccount does, so that it is clear which one goes.
        const QString title = many ? l10n.textWith("telegramDisconnectNamed", {{"name", me.name}})
                                   : l10n.text("telegramDisconnectOne");
        auto* end = endCard->add(new SettingsRow(title));
        end->setObjectName(QStringLiteral("telegram-disconnect"));
        end->setTitleColor(theme.colors.danger);
        end->setOnTap([this, me] { model_->disconnect(me); });
        column->addWidget(endCard);
    }
    column->addWidget(new SourceNote(ChatNetwork::telegram, activeHosts().chatHost,
                                     uses_.links, block));
    return block;
}

// Card for a login other than the current one. Object names end in the login's id, which keeps
// them apart when there are several such cards.
QWidget* TelegramScreen::otherAccount(const BridgeLogin& login) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* card = new SectionCard(21, this);
    card->setObjectName(QStringLiteral("telegram-account-") + login.id);
    std::optional<QString> caption;
    // The username wins over the phone number, which is shown as stored and not through phoneLine.
    // With neither, the row has no caption.
    if (!login.username.isEmpty()) caption = QStringLiteral("@") + login.username;
    else if (!login.phone.isEmpty()) caption = login.phone;
    auto* info = card->add(new InfoRow(login.name, caption));
    auto* avatar = new Avatar(ghostOf(login.id), login.name, 40, login.avatar, nullptr, uses_.media);
    // The badge gets the card's colour here, since the avatar sits on a card; the header in
    // account() lies on the page background and passes that instead.
    info->setLeading(new WithTelegramBadge(40, avatar, ChatNetwork::telegram, theme.colors.card));
    card->add(stateRow(login, false));
    const bool going = model_->disconnecting(login.id);
    // Without logins on offer the card ends here, with the account and its state but no actions.
    if (!model_->offersLogins()) return card;
    if (login.state == BridgeLoginState::ended && !going) {
        auto* reconnect = card->add(new SettingsRow(l10n.text("telegramReconnect")));
        reconnect->setObjectName(QStringLiteral("telegram-reconnect-") + login.id);
        reconnect->setTitleColor(theme.colors.accent);
        if (!model_->connecting()) reconnect->setOnTap([this, login] { model_->connect(login); });
    }
    // Unlike reconnect, disconnect is offered in any login state, as long as one is not already
    // running for this account.
    if (!going) {
        auto* end = card->add(new SettingsRow(l10n.textWith("telegramDisconnectNamed", {{"name", login.name}})));
        end->setObjectName(QStringLiteral("telegram-disconnect-") + login.id);
        end->setTitleColor(theme.colors.danger);
        end->setOnTap([this, login] { model_->disconnect(login); });
    }
    return card;
}

} // namespace tolm
