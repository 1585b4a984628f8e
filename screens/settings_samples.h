/*
 * Maps page names to functions that build the page on demand, so listing the samples creates no
 * widget. Most builders take their page's data from a shared provider container, picked by layout
 * and by whether the theme is scheduled, and filled with sample settings on first use. The
 * diagnostics, libraries and license text pages use neither the container nor the layout flag.
 * Since pages of the same pair share one container, a setting changed through it is still changed
 * for the next page built.
 */
#pragma once
// Fixtures of the settings pages: each page over sample settings, a media
// cache of a fixed size, in the desktop or the phone layout.

#include "base/registry/registry.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "diagnostics_samples.h"
#include "features/settings/appearance_screen.h"
#include "features/settings/data_storage_screen.h"
#include "features/settings/language_screens.h"
#include "features/settings/licenses_screen.h"
#include "features/settings/power_saving_screen.h"
#include "features/settings/settings_search.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tolm::screens {

class SampleStorage final : public NotBuiltMedia, public NotBuiltChatService {
public:
    // The object names itself as the media answer, so one instance plays both the chat service and
    // its media side.
    SampleStorage() {
        Answers answers;
        answers.media = this;
        answerWith(answers);
    }
    // 1536 MiB, that is 1,610,612,736 bytes or 1.5 GiB. Nothing is awaited, so the task never
    // waits on outside work.
    QCoro::Task<std::int64_t> mediaCacheSize() override { co_return 1536LL * 1024 * 1024; }
};

// One container per layout, kept for the run.
inline ProviderContainer& settingsSampleContainer(bool desktop, bool scheduled) {
    // Indexed by layout, then by theme: desktop without the schedule is made[1][0]. Being static
    // in an inline function, the array is one and the same for every source file that includes
    // this header.
    static std::unique_ptr<ProviderContainer> made[2][2];
    auto& slot = made[desktop ? 1 : 0][scheduled ? 1 : 0];
    if (!slot) {
        slot = std::make_unique<ProviderContainer>(std::vector<Override>{
            desktopProvider.overrideWithValue(desktop),
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SampleStorage>()))});
        // Runs only when the slot is first filled; later calls return the container as it stands,
        // without resetting these values.
        auto controller = slot->notifier(settingsProvider);
        controller->setMessageTextSize(18);
        controller->setBubbleRadius(12);
        // The one setting that differs between the two containers of a layout. Set in a shared
        // container, it would also reach the pages meant to show the unscheduled theme.
        if (scheduled) controller->setThemeMode(AppThemeMode::scheduled);
        controller->setPowerSaverLevel(20);
        controller->setAnimateSpoilers(false);
        // Only videos are switched off; the other fields keep the rule's defaults.
        AutoDownloadRule mobile;
        mobile.videos = false;
        controller->setAutoDownload(NetworkKind::mobile, mobile);
        controller->setKeepMedia(KeepMedia::month);
    }
    // The reference stays good for later calls, because a filled slot is never replaced.
    return *slot;
}

using SettingsSampleMaker = std::function<QWidget*(QWidget* parent, bool desktopLook)>;

inline std::vector<std::pair<QString, SettingsSampleMaker>> settingsSamples() {
    // Handling one event can queue another, so a single pass may leave work behind; three passes
    // cover short chains and still end if events keep coming. Makers capture it by value, since
    // they outlive this function.
    auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    return {
        {QStringLiteral("settings-appearance"),
         [](QWidget* parent, bool desktop) {
             return new AppearanceScreen(AppearanceScreen::usesOf(settingsSampleContainer(desktop, false)), parent);
         }},
        {QStringLiteral("settings-appearance-scheduled"),
         [](QWidget* parent, bool desktop) {
             return new AppearanceScreen(AppearanceScreen::usesOf(settingsSampleContainer(desktop, true)), parent);
         }},
        {QStringLiteral("settings-language"),
         [](QWidget* parent, bool desktop) {
             return new LanguageScreen(appSettingsUses(settingsSampleContainer(desktop, false)), parent);
         }},
        {QStringLiteral("settings-quick-reaction"),
         [](QWidget* parent, bool desktop) {
             return new QuickReactionScreen(appSettingsUses(settingsSampleContainer(desktop, false)), parent);
         }},
        {QStringLiteral("settings-search"),
         [settle](QWidget* parent, bool desktop) {
             auto* page = new SettingsSearchScreen(settingsSearchUses(settingsSampleContainer(desktop, false)), parent);
             // The query goes in before settling, so that events it queues are handled before the
             // page is returned.
             page->setQuery(QStringLiteral("chat"));
             settle();
             return page;
         }},
        {QStringLiteral("settings-search-none"),
         [settle](QWidget* parent, bool desktop) {
             auto* page = new SettingsSearchScreen(settingsSearchUses(settingsSampleContainer(desktop, false)), parent);
             page->setQuery(QStringLiteral("wifi"));
             settle();
             return page;
         }},
        {QStringLiteral("settings-licenses"),
         [](QWidget* parent, bool desktop) {
             return new LicensesScreen(LicensesScreen::usesOf(settingsSampleContainer(desktop, false)), parent);
         }},
        {QStringLiteral("settings-diagnostics"), [](QWidget* parent, bool) { return diagnosticsSample(parent); }},
        {QStringLiteral("settings-libraries"), [](QWidget* parent, bool) { return new LinkedLibrariesScreen(parent); }},
        {QStringLiteral("settings-license-text"),
         [](QWidget* parent, bool) {
             return new LicenseTextScreen(QStringLiteral("zlib"),
                                          QStringLiteral("Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n\n"
                                                         "This software is provided 'as-is', without any express or "
                                                         "implied warranty."),
                                          parent);
         }},
        {QStringLiteral("settings-power"),
         [](QWidget* parent, bool desktop) { return new PowerSavingScreen(PowerSavingScreen::usesOf(settingsSampleContainer(desktop, false)), parent); }},
        {QStringLiteral("settings-data"),
         [settle](QWidget* parent, bool desktop) {
             auto* page = new DataStorageScreen(dataStorageUses(settingsSampleContainer(desktop, false)), parent);
             // Lets updates queued during construction land before the caller gets the page.
             settle();
             return page;
         }},
        {QStringLiteral("settings-auto-download"),
         [](QWidget* parent, bool desktop) {
             // Opens on the mobile network, the kind whose rule the container changes, so the page
             // has videos off to show.
             return new AutoDownloadScreen(autoDownloadUses(settingsSampleContainer(desktop, false)), NetworkKind::mobile, parent);
         }},
    };
}

} // namespace tolm::screens
