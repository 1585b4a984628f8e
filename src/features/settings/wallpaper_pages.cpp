/*
 * Builds the chat wallpaper page and the app background page with one function, and writes what is
 * chosen there back to the app settings. makeWallpaperPage() gives the list screen callbacks for
 * reading and storing settings, picking a photo and asking for confirmation. Storing ends in
 * storeWallpapers(), which compares the wanted settings with the current ones and turns the
 * difference into controller calls. The registrations at the end tie both pages to their
 * SettingsPage values.
 */
#include "features/settings/wallpaper_pages.h"

#include "data/settings_controller.h"
#include "features/settings/settings_pages.h"
#include "features/wallpaper/wallpaper_photos.h"
#include "features/wallpaper/wallpaper_screens.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/theme/theme.h"

#include <QVBoxLayout>

#include <QFileDialog>

namespace tolm {

void storeWallpapers(SettingsController& controller, const AppSettings& next) {
    // A copy taken before the first setter runs, so each comparison below is against the state at
    // the start. Only wallpaper and app background fields of next are looked at; other changes in
    // it are not stored.
    const AppSettings now = controller.state();
    if (next.wallpaperLight != now.wallpaperLight) controller.setWallpaper(next.wallpaperLight, false);
    if (next.wallpaperDark != now.wallpaperDark) controller.setWallpaper(next.wallpaperDark, true);
    // With both on and next turning only the light one off, lightOff is true: both are cleared,
    // then the dark one is set again from next. That settles both sides, hence the return.
    const bool lightOff = now.appBackgroundLightOn && !next.appBackgroundLightOn;
    const bool darkOff = now.appBackgroundDarkOn && !next.appBackgroundDarkOn;
    if (lightOff || darkOff) {
        // The controller turns both off at once; the one still on comes back.
        controller.clearAppBackgrounds();
        if (next.appBackgroundLightOn) controller.setAppBackground(next.appBackgroundLight, false);
        if (next.appBackgroundDarkOn) controller.setAppBackground(next.appBackgroundDark, true);
        return;
    }
    // Set when newly turned on or when changed while on. A changed background that stays off is
    // not stored.
    if (next.appBackgroundLightOn && (!now.appBackgroundLightOn || next.appBackgroundLight != now.appBackgroundLight))
        controller.setAppBackground(next.appBackgroundLight, false);
    if (next.appBackgroundDarkOn && (!now.appBackgroundDarkOn || next.appBackgroundDark != now.appBackgroundDark))
        controller.setAppBackground(next.appBackgroundDark, true);
}

namespace {

QWidget* makeWallpaperPage(ProviderContainer& container, QWidget* parent, WallpaperTarget target) {
    auto controller = container.notifier(settingsProvider);
    WallpaperScreenDeps deps;
    deps.photos = container.read(wallpaperPhotosProvider);
    deps.settings = [controller] { return controller->state(); };
    deps.store = [controller](const AppSettings& next) { storeWallpapers(*controller, next); };
    // The dialogs open long after this function has returned. If the parent is gone by then, the
    // pointer is null and they open without a parent.
    const QPointer<QWidget> owner = parent;
    deps.pickPhoto = [owner]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(owner, QString(), QString(),
                                                          QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
        // An empty path means the user cancelled the dialog.
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    deps.confirm = [owner](const QString& title, const QString& text, const QString& action) {
        ConfirmOptions options;
        options.detail = text;
        ConfirmDialog dialog(action, title, options, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    const Theme& theme = Theme::of(parent);
    deps.style = WallpaperScreenStyle::of(theme);
    deps.texts = WallpaperTexts::of(AppLocalizations::of(parent));
    // Read here because deps is moved into the list screen further down.
    const QString title = target == WallpaperTarget::chat ? deps.texts.chatTitle : deps.texts.appTitle;
    // The list in a page frame, whose back arrow leaves it.
    auto* page = new QWidget(parent);
    page->setObjectName(target == WallpaperTarget::chat ? QStringLiteral("wallpaper-page") : QStringLiteral("app-background-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(title, page);
    // With page as the context object, the connection ends when the page is destroyed, so the
    // lambda never sees a dead pointer.
    QObject::connect(scaffold, &GroupedScaffold::backRequested, page, [page] { PageStack::popPageOf(page); });
    column->addWidget(scaffold);
    auto* list = new WallpaperListScreen(target, std::move(deps), scaffold);
    QObject::connect(list, &WallpaperListScreen::closeRequested, page, [page] { PageStack::popPageOf(page); });
    scaffold->setBody(list);
    return page;
}

const SettingsPageRegistration kSettingsWallpaperPage{
    SettingsPage::chatWallpaper,
    [](ProviderContainer& c, QWidget* parent) { return makeWallpaperPage(c, parent, WallpaperTarget::chat); }};
const SettingsPageRegistration kSettingsAppBackgroundPage{
    SettingsPage::appBackground,
    [](ProviderContainer& c, QWidget* parent) { return makeWallpaperPage(c, parent, WallpaperTarget::app); }};

} // namespace

} // namespace tolm
