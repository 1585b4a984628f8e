// The settings pages that other features already have, registered by name
// so the settings tab and its search open them.

#include "data/providers.h"
#include "features/accounts/account_pages.h"
#include "features/connection/connection_screen.h"
#include "features/diagnostics/diagnostics_screen.h"
#include "features/media/media_slots.h"
#include "features/settings/desktop_settings_screen.h"
#include "features/settings/settings_pages.h"
#include "widgets/chat_pane.h"

namespace tolm {

namespace {

// The screen only signals that it wants to close; taking it off the page stack is left to whoever
// made it, here the handler below.
QWidget* makeConnectionPage(ProviderContainer& container, QWidget* parent) {
    auto* page = new ConnectionScreen(connectionScreenUses(container), parent);
    // The page is both sender and context, so the connection ends with it and the captured pointer
    // is not used afterwards.
    QObject::connect(page, &ConnectionScreen::closed, page, [page] { PageStack::popPageOf(page); });
    return page;
}

// Gives null when no maker is found for the network, so callers must be ready to get no page.
QWidget* makeAccountPage(ChatNetwork network, ProviderContainer& container, QWidget* parent) {
    const AccountPageMaker maker = accountPageOf(network);
    return maker ? maker(container, parent) : nullptr;
}

// Coroutines of their own, holding what they use: a capturing lambda's
// captures would go with the page while the call still waits.
QCoro::Task<bool> shareDiagnosticsReport(std::shared_ptr<MediaSaver> saver, QString path) {
    // With no saver the answer is false, the same type of result as a real attempt, so the caller
    // needs no separate case.
    if (!saver) co_return false;
    co_return co_await saver->share(path, QStringLiteral("text/plain"));
}

// Takes the opener and the folder by value, as the report above does, so both live in the
// coroutine's frame until the wait ends.
QCoro::Task<bool> openDiagnosticsFolder(std::shared_ptr<FileOpener> opener, QString folder) {
    if (!opener) co_return false;
    co_return co_await opener->open(folder);
}

// Starts from the screen's own set of uses and then sets the two actions that need the platform's
// saver and opener.
QWidget* makeDiagnosticsPage(ProviderContainer& container, QWidget* parent) {
    DiagnosticsScreen::Uses uses = DiagnosticsScreen::usesOf(container);
    std::shared_ptr<MediaSaver> saver = container.read(mediaSaverProvider);
    std::shared_ptr<FileOpener> opener = container.read(fileOpenerProvider);
    // The lambda keeps one shared pointer and passes a copy to the coroutine, so a share still
    // under way holds the saver even if the page has been closed.
    uses.share = [saver](QString path) { return shareDiagnosticsReport(saver, std::move(path)); };
    uses.openFolder = [opener](QString folder) { return openDiagnosticsFolder(opener, std::move(folder)); };
    return new DiagnosticsScreen(std::move(uses), parent);
}

// These constants exist before any container is at hand, so they hold makers, and a page is built
// only when one is called with a container and a parent.
const SettingsPageRegistration kSettingsDiagnosticsPage{SettingsPage::diagnostics, makeDiagnosticsPage};
const SettingsPageRegistration kSettingsConnectionPage{SettingsPage::connection, makeConnectionPage};
const SettingsPageRegistration kSettingsAdvancedPage{
    SettingsPage::advanced,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* { return new DesktopSettingsScreen(desktopSettingsUses(container), parent); }};
// A maker has no parameter for the network, so each of the three account pages gets a small lambda
// that fixes it.
const SettingsPageRegistration kSettingsTelegramPage{SettingsPage::telegram,
                                                     [](ProviderContainer& c, QWidget* p) {
                                                         return makeAccountPage(ChatNetwork::telegram, c, p);
                                                     }};
const SettingsPageRegistration kSettingsWhatsappPage{SettingsPage::whatsapp,
                                                     [](ProviderContainer& c, QWidget* p) {
                                                         return makeAccountPage(ChatNetwork::whatsapp, c, p);
                                                     }};
const SettingsPageRegistration kSettingsInstagramPage{SettingsPage::instagram,
                                                      [](ProviderContainer& c, QWidget* p) {
                                                          return makeAccountPage(ChatNetwork::instagram, c, p);
                                                      }};

} // namespace

} // namespace tolm
