#include "features/settings/settings_screen.h"

#include "data/bridges/bridge_providers.h"
#include "data/countries.h"
#include "data/providers.h"
#include "features/accounts/account_pages.h"
#include "features/desktop/desktop_settings_screen.h"
#include "features/settings/settings_networks.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/settings_kit.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tolm {

namespace {

struct NetworkRow {
    ChatNetwork network;
    const char* title;
    const char* key;
    Glyph glyph;
    int slot;
};

constexpr NetworkRow kNetworkRows[] = {
    {ChatNetwork::telegram, "settingsTelegram", "settings-telegram", Glyph::send, 4},
    {ChatNetwork::whatsapp, "settingsWhatsapp", "settings-whatsapp", Glyph::phone_in_talk, 3},
    {ChatNetwork::instagram, "settingsInstagram", "settings-instagram", Glyph::photo_camera, 6},
};

} // namespace

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), service_(container.read(chatServiceProvider)) {
    setObjectName(QStringLiteral("settings-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("settingsTitle"), this);
    scaffold_->setTopLevel(true);
    column->addWidget(scaffold_);
    if (service_ && service_->offers(ChatGroup::profile)) {
        profileFeed_ = service_->profile().watchOwnProfile();
        profileWatch_ = profileFeed_->listen(
            [this](const UserProfile& profile) {
                profile_ = profile;
                rebuild();
            },
            [](std::exception_ptr) {});
    }
    for (const NetworkRow& row : kNetworkRows) {
        const auto* provider = bridgeProviderOf(row.network);
        auto controller = provider ? container.read(*provider) : nullptr;
        if (!controller) continue;
        bridges_.push_back(controller);
        bridgeWatches_.push_back(controller->changes().listen([this](const BridgeView&) { rebuild(); }));
    }
    countriesWatch_ = container.listen<AsyncValue<Countries>>(
        countriesProvider,
        [this](const AsyncValue<Countries>& value) {
            countries_ = value.valueOr({});
            if (scaffold_) rebuild();
        },
        true);
    rebuild();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) rebuild();
}

void SettingsScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* list = new GroupedList(scaffold_);
    const QString id = profile_ ? profile_->userId : QString();
    const QString name = profile_ ? profile_->name : QString();
    auto* avatar = new Avatar(id, name.isEmpty() ? id : name, 90, profile_ ? profile_->avatar : std::nullopt,
                              nullptr, service_);
    ProfileHeader::Options header;
    header.title = name;
    header.avatarSize = 90;
    list->add(new ProfileHeader(avatar, header, list));

    SectionCard* card = nullptr;
    for (const NetworkRow& row : kNetworkRows) {
        const auto* provider = bridgeProviderOf(row.network);
        auto controller = provider ? container_.read(*provider) : nullptr;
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
        item->setOnTap([this, network] { openAccountPage(this, container_, network); });
    }
    // The desktop build's "Advanced" page.
    list->add(new SectionGap(list));
    auto* desktop = list->add(new SectionCard(64, list));
    auto* advanced = desktop->add(new SettingsRow(l10n.isRussian() ? QStringLiteral("Продвинутые настройки")
                                                                   : QStringLiteral("Advanced")));
    advanced->setObjectName(QStringLiteral("settings-advanced"));
    advanced->setLeading(new IconSquare(Glyph::tune, 2));
    advanced->setOnTap([this] { openDesktopSettings(this, container_); });
    scaffold_->setBody(list);
}

} // namespace tolm
