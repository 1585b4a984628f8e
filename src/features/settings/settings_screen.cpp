/*
 * Builds the settings root and keeps it current by making its whole list again whenever something
 * it shows changes. settingsScreenUses gathers the values, operations and openers from the
 * container, and the constructor subscribes to them. The callbacks store what arrived and call
 * scheduleRebuild, which merges several changes into one later rebuild; rebuild then reads the
 * stored members and the current watched values. Rows lead out through the openers in uses_, and
 * logging out runs as a coroutine started from the "more" menu.
 */
#include "features/settings/settings_screen.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "widgets/scaled_size.h"

#include "data/countries.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "data/settings_controller.h"
#include "features/accounts/account_pages.h"
#include "features/window/interface_scale.h"
#include "features/settings/own_identity.h"
#include "features/settings/settings_networks.h"
#include "features/settings/settings_glyphs.h"
#include "features/settings/settings_pages.h"
#include "features/settings/settings_search.h"
#include "l10n/app_localizations.h"
#include "platform/app_places.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/chat_avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/popup_menu.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/settings_row.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// title is a message key and key is the row's object name; slot goes to IconSquare with the glyph.
struct NetworkRow {
    ChatNetwork network;
    const char* title;
    const char* key;
    Glyph glyph;
    int slot;
};

// The order here is the order of the rows in the networks card.
constexpr NetworkRow kNetworkRows[] = {
    {ChatNetwork::telegram, "settingsTelegram", "settings-telegram", Glyph::send, 4},
    {ChatNetwork::whatsapp, "settingsWhatsapp", "settings-whatsapp", Glyph::phone_in_talk, 3},
    {ChatNetwork::instagram, "settingsInstagram", "settings-instagram", Glyph::photo_camera, 6},
};

// One row of the main card; a row whose page is not built stays out.
struct MainRow {
    SettingsPage page;
    // Becomes the row's object name and need not equal settingsPageName: the profile row is
    // "settings-account", while its page is "settings-profile".
    const char* key;
    const char* title;     // message keys
    const char* subtitle;  // none: no subtitle
    Glyph glyph;
    int slot;
    // rebuild skips the row when the layout is not the desktop's.
    bool desktopOnly;
};

// Rows appear in this order. Language has no subtitle here because rebuild puts the chosen
// language's name there; advanced has none and is shown without one.
constexpr MainRow kMainRows[] = {
    {SettingsPage::profile, "settings-account", "settingsAccount", "settingsAccountHint", Glyph::person, 5, false},
    {SettingsPage::appearance, "settings-appearance", "settingsChatSettings", "settingsChatSettingsHint",
     settings_glyphs::chatBubble, 1, false},
    {SettingsPage::privacy, "settings-privacy", "settingsPrivacy", "settingsPrivacyHint",
     settings_glyphs::key, 3, false},
    {SettingsPage::notifications, "settings-notifications", "settingsNotifications", "settingsNotificationsHint",
     Glyph::volume_up, 0, false},
    {SettingsPage::dataStorage, "settings-data", "settingsDataAndStorage", "settingsDataAndStorageHint",
     settings_glyphs::pieChart, 5, false},
    {SettingsPage::connection, "settings-connection", "settingsConnection", "settingsConnectionHint",
     settings_glyphs::swapArrows, 5, false},
    {SettingsPage::power, "settings-power", "settingsPowerSaving", "settingsPowerSavingHint",
     settings_glyphs::battery, 1, false},
    {SettingsPage::folders, "settings-folders", "settingsFolders", "settingsFoldersHint", Glyph::folder, 4, false},
    {SettingsPage::advanced, "settings-advanced", "settingsAdvanced", nullptr, Glyph::tune, 4, true},
    {SettingsPage::devices, "settings-devices", "settingsDevices", "settingsDevicesHint",
     settings_glyphs::laptop, 4, false},
    {SettingsPage::language, "settings-language", "settingsLanguage", nullptr, settings_glyphs::globe, 2, false},
    {SettingsPage::diagnostics, "settings-diagnostics", "settingsDiagnostics", "settingsDiagnosticsHint",
     settings_glyphs::heartMonitor, 5, false},
    {SettingsPage::admin, "settings-admin", "settingsAdmin", "settingsAdminHint",
     settings_glyphs::adminShield, 0, false},
};

QColor settingsBarIcon(const Theme& theme) { return theme.colors.headerIcon; }

} // namespace

// Russian and English are named in their own language whatever the interface language is. Only the
// system choice is translated.
QString settingsLanguageName(const AppLocalizations& l10n, AppLanguage language) {
    switch (language) {
    case AppLanguage::ru: return QStringLiteral("Русский");
    case AppLanguage::en: return QStringLiteral("English");
    case AppLanguage::system: break;
    }
    return l10n.text("settingsSystemDefault");
}

// The lambdas refer to container, so it must outlive the screen that holds them.
SettingsScreenUses settingsScreenUses(ProviderContainer& container) {
    SettingsScreenUses uses;
    uses.desktop = watched(container, desktopProvider);
    uses.settings = watched(container, settingsProvider);
    uses.accounts = watched(container, serviceAccountsProvider);
    uses.countries = watched(container, countriesProvider);
    // No service yet: the header and the networks stay empty.
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    // Without a service identity and verified stay unset, and the constructor tests both before
    // following them.
    if (service) {
        uses.identity = watched(container, ownIdentityProvider);
        uses.verified = watched(container, verifiedPeopleProvider);
    }
    // These references are made even from a null service, so their users test them first: the
    // constructor asks offered() and loggingOut checks session.
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.session = groupRef<SessionOps>(service, &ChatService::session);
    uses.pictures = groupRef(service, &ChatService::media);
    uses.bridges = settingsBridges(container);
    uses.openPage = settingsPageOpener(container);
    uses.runAction = settingsActionRunner(container);
    uses.openSearch = [&container](QWidget* from) { openSettingsSearch(from, container); };
    uses.openAccount = [&container](QWidget* from, ChatNetwork network) {
        openSection(from, container, Section{SectionKind::accountPage, chatNetworkName(network)});
    };
    uses.makeScaleCard = [&container](QWidget* parent) -> QWidget* {
        return new InterfaceScaleCard(interfaceScaleUsesOf(container), parent);
    };
    return uses;
}

SettingsScreen::SettingsScreen(SettingsScreenUses uses, QWidget* parent)
    : SettingsScreen(std::move(uses), Options{}, parent) {}

// Order matters here. The scaffold is made before the subscriptions, as their callbacks test
// scaffold_ and lead to a rebuild that uses it. The first rebuild comes last, when the values
// delivered at once are already stored.
SettingsScreen::SettingsScreen(SettingsScreenUses uses, Options options, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), options_(std::move(options)) {
    setObjectName(QStringLiteral("settings-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("settingsTitle"), this);
    scaffold_->setTopLevel(true);
    auto* search = new GlyphButton(Glyph::search, settingsBarIcon);
    search->setObjectName(QStringLiteral("settings-search"));
    search->setToolTip(AppLocalizations::of(this).text("settingsSearchSettings"));
    connect(search, &QToolButton::clicked, this, [this] { uses_.openSearch(this); });
    scaffold_->addAction(search);
    auto* more = new GlyphButton(Glyph::more_vert, settingsBarIcon);
    more->setObjectName(QStringLiteral("settings-more"));
    more->setToolTip(AppLocalizations::of(this).text("settingsMore"));
    connect(more, &QToolButton::clicked, this, [this] { openMore(); });
    scaffold_->addAction(more);
    // Adds a gap of 5 scaled units after the "more" button.
    auto* space = new QWidget;
    setScaledFixedWidth(space, 5);
    scaffold_->addAction(space);
    column->addWidget(scaffold_);
    // The profile feed is opened only if the service offers that group. An error from it is
    // dropped, so the header keeps the last profile received.
    if (uses_.profile.offered(ChatGroup::profile)) {
        profileFeed_ = uses_.profile->watchOwnProfile();
        profileWatch_ = profileFeed_->listen(
            [this](const UserProfile& profile) {
                profile_ = profile;
                scheduleRebuild();
            },
            [](std::exception_ptr) {});
    }
    for (const NetworkRow& row : kNetworkRows) {
        auto controller = uses_.bridges.of(row.network);
        if (!controller) continue;
        bridges_.push_back(controller);
        // The view passed in is ignored, since rebuild reads the controller's current view itself.
        // A burst of changes therefore costs one rebuild and shows the latest state.
        bridgeWatches_.push_back(controller->changes().listen([this](const BridgeView&) { scheduleRebuild(); }));
    }
    // Each value as it stands, then its changes.
    auto onCountries = [this](const AsyncValue<Countries>& value) {
        // While there is no value the list is empty, and phones are masked without country data.
        countries_ = value.valueOr({});
        if (scaffold_) scheduleRebuild();
    };
    countriesWatch_ = uses_.countries.follow(onCountries);
    if (uses_.identity) {
        auto onIdentity = [this](const AsyncValue<std::optional<UserIdentity>>& value) {
            // Loading or failed: the identity known before stays.
            if (value.value()) identity_ = *value.value();
            if (scaffold_) scheduleRebuild();
        };
        identityWatch_ = uses_.identity.follow(onIdentity);
    }
    if (uses_.verified) {
        auto onVerified = [this](const AsyncValue<std::set<QString>>& people) {
            // Unlike the identity, a missing value empties the set, so a badge that rested on it
            // goes away until the people arrive again.
            verified_ = people.value().value_or(std::set<QString>{});
            if (scaffold_) scheduleRebuild();
        };
        verifiedWatch_ = uses_.verified.follow(onVerified);
    }
    // The language row names the chosen language.
    settingsWatch_ = uses_.settings.listen([this](const AppSettings&) { scheduleRebuild(); });
    // Drawn directly, so the screen has its content before the event loop runs. A rebuild already
    // scheduled by the callbacks above still follows.
    rebuild();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        // The title belongs to the scaffold and not to the list, so a rebuild would leave it in
        // the old language.
        scaffold_->setTitle(AppLocalizations::of(this).text("settingsTitle"));
        scheduleRebuild();
    }
}

// Changes that arrive before the timer fires share one rebuild: if the profile, a bridge and the
// settings change in the same turn, the list is made once.
void SettingsScreen::scheduleRebuild() {
    // Not at once: the row that changed may still be handling its click.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // this is the timer's context object, so a screen destroyed in the meantime gets no call.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change that comes during it can schedule the next one.
        rebuildPending_ = false;
        rebuild();
    });
}

// Serves both the header and the account row. A given onOpenProfile wins over the profile page.
void SettingsScreen::openProfile() {
    if (options_.onOpenProfile) {
        options_.onOpenProfile();
        return;
    }
    uses_.openPage(this, SettingsPage::profile);
}

// Makes a complete new list from the present state, hands it to the scaffold and restores the
// scroll position. No row is updated in place, so anything that must survive a rebuild has to live
// in a member, not in a row.
void SettingsScreen::rebuild() {
    // Read before list_ is pointed at the new list; the first rebuild has no list and starts at 0.
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool desktop = uses_.desktop();
    const AppSettings settings = uses_.settings();
    auto* list = new GroupedList(scaffold_);
    list_ = list;
    // The profile's user id comes first, then the identity's. The name comes only from the
    // profile: with only an identity "u1", the avatar gets "u1" as its text and the title stays
    // empty.
    QString id = profile_ ? profile_->userId : QString();
    if (id.isEmpty() && identity_) id = identity_->userId;
    const QString name = profile_ ? profile_->name : QString();
    auto* avatar = new Avatar(id, name.isEmpty() ? id : name, 90, profile_ ? profile_->avatar : std::nullopt,
                              nullptr, uses_.pictures);
    ProfileHeader::Options header;
    header.title = name;
    header.avatarSize = 90;
    // Only the signed-in user's own identity gives the handle.
    if (identity_ && (identity_->userId.isEmpty() || identity_->userId == id)) header.subtitle = identity_->handle();
    const ServiceAccountIds accounts = uses_.accounts();
    if (wearsVerifiedBadge(id, verified_, accounts))
        header.verifiedLabel = verifiedBadgeLabel(l10n, isVerifiedAccount(accounts, id));
    // The header can be tapped only if openProfile has somewhere to go.
    if (options_.onOpenProfile || settingsPageBuilt(SettingsPage::profile)) header.onTap = [this] { openProfile(); };
    // Only tests that the action exists. The tap goes through runAction, which looks it up again.
    if (settingsAction(SettingsAction::changeOwnAvatar)) {
        header.onChangePhoto = [this] { uses_.runAction(SettingsAction::changeOwnAvatar, this); };
        header.changePhotoKey = QStringLiteral("settings-camera");
    }
    list->add(new ProfileHeader(avatar, header, list));

    auto* main = list->add(new SectionCard(64, list));
    for (const MainRow& row : kMainRows) {
        if (row.desktopOnly && !desktop) continue;
        const bool profileRow = row.page == SettingsPage::profile;
        // With onOpenProfile given, the profile row stays even when no profile page is registered,
        // because its tap does not need one.
        if (!(profileRow && options_.onOpenProfile) && !settingsPageBuilt(row.page)) continue;
        std::optional<QString> subtitle;
        // The first match wins: the language's name, then the phone's own text for notifications,
        // then the row's key from the table. On the desktop, notifications takes the table's text.
        if (row.page == SettingsPage::language) subtitle = settingsLanguageName(l10n, settings.language);
        else if (row.page == SettingsPage::notifications && !desktop)
            subtitle = AppLocalizations::of(this).text("settingsSoundsMessagePreviewBackground");
        else if (row.subtitle) subtitle = AppLocalizations::of(this).text(row.subtitle);
        auto* item = main->add(new SettingsRow(AppLocalizations::of(this).text(row.title), subtitle));
        item->setObjectName(QString::fromLatin1(row.key));
        item->setLeading(new IconSquare(row.glyph, row.slot));
        // Copied so that the tap handler holds the page itself and not a reference to the loop's
        // row.
        const SettingsPage page = row.page;
        if (profileRow) item->setOnTap([this] { openProfile(); });
        else item->setOnTap([this, page] { uses_.openPage(this, page); });
    }
    // makeScaleCard is called only here, so it need not be set for a phone layout or on macOS.
    if (desktop && !platformIsMac) {
        list->add(new SectionGap(list));
        auto* scale = list->add(uses_.makeScaleCard(list));
        scale->setObjectName(QStringLiteral("settings-scale-card"));
    }

    // Made by the first network that passes the tests, so there is no gap or empty card when none
    // does. If Telegram is unreachable and the other two answer, WhatsApp adds the gap and the
    // card, and Instagram joins that card.
    SectionCard* card = nullptr;
    for (const NetworkRow& row : kNetworkRows) {
        auto controller = uses_.bridges.of(row.network);
        // A row needs a controller, a bridge that answered and an account page to open. The
        // controller is tested first because view() is called on it.
        if (!controller || !settingsNetworkShown(controller->view()) || !accountPageOf(row.network)) continue;
        if (!card) {
            list->add(new SectionGap(list));
            card = list->add(new SectionCard(64, list));
        }
        auto* item = card->add(new SettingsRow(l10n.text(row.title)));
        item->setObjectName(QString::fromLatin1(row.key));
        item->setLeading(new IconSquare(row.glyph, row.slot));
        const Countries& countries = countries_;
        item->setValue(settingsNetworkValue(l10n, controller->view(),
                                            [&countries](const QString& phone) { return maskedPhone(phone, countries); }));
        const ChatNetwork network = row.network;
        item->setOnTap([this, network] { uses_.openAccount(this, network); });
    }
    if (settingsPageBuilt(SettingsPage::licenses)) {
        list->add(new SectionGap(list));
        auto* licenses = list->add(new SectionCard(64, list));
        auto* item = licenses->add(new SettingsRow(AppLocalizations::of(this).text("settingsLicenses")));
        item->setObjectName(QStringLiteral("settings-licenses"));
        item->setLeading(new IconSquare(settings_glyphs::document, 5));
        item->setOnTap([this] { uses_.openPage(this, SettingsPage::licenses); });
    }
    const Theme& theme = Theme::of(this);
    auto* version = list->add(pageLabel(AppLocalizations::of(this).text("settingsVersionLine"),
                                        theme.text.sectionNote, theme.colors.textSecondary, Qt::AlignHCenter,
                                        QMargins(21, 20, 21, 16 + 72), list));
    version->setObjectName(QStringLiteral("settings-version"));
    // The body is set before the scroll value. QScrollBar keeps a value within the range it has at
    // that moment, so an offset past the end is cut to its maximum.
    scaffold_->setBody(list);
    list->verticalScrollBar()->setValue(scrolled);
}

// The menu deletes itself when it closes, so each opening makes a new one.
void SettingsScreen::openMore() {
    auto* menu = new PopupMenuFrame(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    PopupMenuRow* logout = menu->addRow(QStringLiteral("settings-logout"), Glyph::logout,
                                        AppLocalizations::of(this).text("settingsLogOut"), Theme::of(this).colors.danger);
    connect(logout, &QPushButton::clicked, this, [this, menu] {
        // Closed before the question is asked, so the menu does not stay over the dialog. Deletion
        // on close is deferred, so this handler can still finish.
        menu->close();
        logOut();
    });
    // The button is found by its object name, so renaming it in the constructor would leave the
    // menu without a set place. The rectangle is in the window's coordinates.
    if (auto* more = findChild<QWidget*>(QStringLiteral("settings-more")))
        menu->placeAt(QRect(more->mapTo(window(), QPoint(0, 0)), more->size()));
    menu->open();
}

// Returns at once; the coroutine runs on in tasks_, which belongs to the screen.
void SettingsScreen::logOut() { tasks_.spawn(loggingOut()); }

QCoro::Task<void> SettingsScreen::loggingOut() {
    ConfirmOptions options;
    options.destructive = true;
    auto asking = confirm(this, AppLocalizations::of(this).text("settingsLogOut"),
                          AppLocalizations::of(this).text("settingsLogOutOfThe"), options);
    const bool yes = co_await std::move(asking);
    // The wait can be long. A refusal, or a screen that was hidden meanwhile, ends here with the
    // session untouched.
    if (!yes || !isVisible()) co_return;
    // The open pages are popped before the session is ended, and this happens even where there is
    // no session to end.
    if (PageStack* stack = PageStack::of(this)) stack->popToFirst();
    if (!uses_.session) co_return;
    auto leaving = uses_.session->logout();
    co_await std::move(leaving);
}

void openSettingsScreen(QWidget* from, ProviderContainer& container) {
    // The uses are gathered inside the lambda, when the section asks for its widget.
    openSection(from, container,
                [&container](QWidget* parent) { return new SettingsScreen(settingsScreenUses(container), parent); });
}

} // namespace tolm
