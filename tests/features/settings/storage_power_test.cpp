/*
 * Drives the storage, auto-download, power-saving and licence pages as real widgets, and the
 * keeper that trims the media cache in a bare container. A page test builds one rig, taps rows
 * found by object name, then compares the visible text, the stored settings and the calls recorded
 * by the fake media service. Taps and setting changes are followed by a settle, so that queued
 * work is done before the checks. Settling leaves the fake clock where it is: animations and the
 * daily trim advance when a test moves that clock, which lets a check look at the first, middle
 * and last state of a motion.
 */
#include "features/settings/data_storage_screen.h"
#include "features/settings/licenses_screen.h"
#include "features/settings/media_cache_keeper.h"
#include "features/settings/power_saving_screen.h"
#include "features/settings/settings_pages.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "l10n/app_localizations.h"
#include "support/settle.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/power_ease.h"
#include "widgets/settings_kit/power_level_card.h"
#include "widgets/settings_kit/power_rows.h"
#include "widgets/settings_kit/power_texts.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::storage_power_test {

using namespace std::chrono_literals;

using test::settle;

// Labels can be checked straight from these, without building a page or a scope.
AppLocalizations english() { return AppLocalizations::forLanguageTag(u"en"); }
AppLocalizations russian() { return AppLocalizations::forLanguageTag(u"ru"); }

// The media folder as the chat service answers for it.
class StorageService final : public NotBuiltMedia, public NotBuiltSession, public NotBuiltChatService {
public:
    // One object answers for both the media and the session group, so a test can sign in through
    // the feed and read the trim calls on the same instance.
    StorageService() {
        Answers answers;
        answers.media = this;
        answers.session = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return in; }
    // Every call is counted, which lets a test tell a fresh count from a number the page
    // remembered.
    QCoro::Task<std::int64_t> mediaCacheSize() override {
        ++counts;
        co_return size;
    }
    // The attempt is counted before the failure is raised, so clears goes up for a failed clear
    // too. A failure leaves size as it was, and the next count still answers 1536. The exception
    // travels in the task and reaches the caller when it awaits.
    QCoro::Task<void> clearMediaCache() override {
        ++clears;
        if (clearFails) throw ChatException(ChatError::network);
        size = 0;
        co_return;
    }
    // Records the limits and leaves size alone. The fixed result 7 differs from the 0 the keeper
    // gives when it has nothing to do, so a test can see which of the two answered.
    QCoro::Task<std::int64_t> trimMediaCache(std::optional<std::chrono::milliseconds> maxAge,
                                             std::optional<std::int64_t> maxBytes) override {
        trims.push_back({maxAge, maxBytes});
        co_return 7;
    }
    // Starts signed out; tests emit true or false here to sign in and out.
    Feed<bool> in{false};
    // 1.5 times 1024 bytes, so the page has to show "1.5 KB".
    std::int64_t size = 1536;
    bool clearFails = false;
    int counts = 0;
    int clears = 0;
    // One entry per call in call order: the age limit first, the byte limit second, nullopt where
    // that limit is not set.
    std::vector<std::pair<std::optional<std::chrono::milliseconds>, std::optional<std::int64_t>>> trims;
};

// A settings page in a scope of its own, with the service and clock replaced. The service and
// clock are declared before the scope because its initializer reads them; moving them below it
// would hand over members that are not yet built.
struct Rig {
    std::shared_ptr<StorageService> service = std::make_shared<StorageService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    PageStack* stack = new PageStack;
    // Turns null if the page widget is destroyed, which find checks before searching.
    QPointer<QWidget> page;
    // The locale is set before the page is made, so its texts are built in that language from the
    // start. The final settle lets the first load finish: a storage page already has its size when
    // the constructor returns.
    explicit Rig(SettingsPage which, std::optional<QLocale> locale = std::nullopt) {
        if (locale) scope.setLocale(*locale);
        scope.setChild(stack);
        page = settingsPageMaker(which)(scope.container(), stack);
        stack->push(page, settingsPageName(which));
        scope.resize(600, 1600);
        scope.show();
        settle(5);
    }
    ProviderContainer& container() { return scope.container(); }
    // Returns a copy of the current settings, so it has to be called again after each change.
    AppSettings settings() { return container().read(settingsProvider); }
    // Searches below the rig's own page, so a dialog is looked up from the window and a page
    // pushed later from the stack. Null means the row is not built at the moment, which several
    // tests use to prove that a group is closed.
    template <class W = QWidget>
    W* find(const QString& key) const {
        return page ? page->findChild<W*>(key) : nullptr;
    }
    // A null widget fails the test and leaves this helper, but the calling test carries on with
    // its next line. The click lands in the middle of the widget, which for the chat group's row
    // is its title and not its switch.
    void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        settle(5);
    }
    void tap(const QString& key) { tap(find(key)); }
    // The placeholder keeps a label that does not exist apart from one that exists with an empty
    // text.
    QString sizeText() const {
        auto* label = find<QLabel>(QStringLiteral("storage-size"));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

// Follows one clear from the first count to the recount: 1536 shows as "1.5 KB", the tap sets the
// service's size to 0, and the new count changes the label to the empty text. With a known size of
// 0 a second tap must not reach the service.
TEST(DataStorageTest, CountsThenClearsAndCountsAgain) {
    Rig rig(SettingsPage::dataStorage);
    auto* screen = qobject_cast<DataStorageScreen*>(rig.page.data());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->size(), std::optional<std::int64_t>(1536));
    EXPECT_EQ(rig.sizeText(), QStringLiteral("1.5 KB"));
    rig.tap(QStringLiteral("storage-clear"));
    EXPECT_EQ(rig.service->clears, 1);
    // The clear itself returns no number, so the amount in this message has to come from the sizes
    // the page counted.
    EXPECT_EQ(SnackHost::of(rig.page)->current(), std::optional<QString>(QStringLiteral("1.5 KB freed")));
    EXPECT_EQ(rig.sizeText(), QStringLiteral("The cache is empty"));
    EXPECT_FALSE(screen->busy());
    rig.tap(QStringLiteral("storage-clear"));
    EXPECT_EQ(rig.service->clears, 1) << "nothing to clear";
}

TEST(DataStorageTest, AFailedClearShowsTheErrorAndTheSizeLeft) {
    Rig rig(SettingsPage::dataStorage);
    rig.service->clearFails = true;
    // Taken after the rig has loaded the page, so only counts made after the tap can raise the
    // number.
    const int counts = rig.service->counts;
    rig.tap(QStringLiteral("storage-clear"));
    EXPECT_EQ(rig.service->clears, 1);
    EXPECT_GT(rig.service->counts, counts) << "counted again";
    EXPECT_EQ(rig.sizeText(), QStringLiteral("1.5 KB"));
    // The optional is asserted before it is used, because reading through an empty one is
    // undefined.
    const auto snack = SnackHost::of(rig.page)->current();
    ASSERT_TRUE(snack.has_value());
    EXPECT_FALSE(snack->endsWith(QStringLiteral("freed"))) << "no success after a failure";
    EXPECT_FALSE(qobject_cast<DataStorageScreen*>(rig.page.data())->busy());
}

TEST(DataStorageTest, AnotherKeepPeriodTrimsAndTheSameOneDoesNot) {
    Rig rig(SettingsPage::dataStorage);
    // Opens the sheet anew for each choice. The fatal checks inside leave only this lambda, so
    // after a failed pick the test still runs the checks that follow.
    auto pick = [&](const QString& row) {
        rig.tap(QStringLiteral("keep-media"));
        auto* sheet = rig.page->findChild<ChoiceSheet*>(QStringLiteral("keep-media-sheet"));
        ASSERT_NE(sheet, nullptr);
        auto* choice = sheet->findChild<SheetRow*>(row);
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(choice, Qt::LeftButton);
        settle(5);
    };
    // Forever is the value the settings start with, so choosing it changes nothing and must not
    // start a trim.
    pick(QStringLiteral("keep-media-forever"));
    EXPECT_TRUE(rig.service->trims.empty()) << "the current value again";
    pick(QStringLiteral("keep-media-week"));
    EXPECT_EQ(rig.settings().keepMedia, KeepMedia::week);
    ASSERT_EQ(rig.service->trims.size(), 1u);
    // One week becomes 7 times 24 hours, or 604,800,000 ms. The byte limit stays nullopt because
    // the cache limit was not touched.
    EXPECT_EQ(rig.service->trims[0].first, std::optional<std::chrono::milliseconds>(7 * 24h));
    EXPECT_EQ(rig.service->trims[0].second, std::nullopt);
    EXPECT_EQ(rig.find<SettingsRow>(QStringLiteral("keep-media"))->value(), QStringLiteral("1 week"));
}

TEST(DataStorageTest, ResetAsksThenTurnsEveryRuleOn) {
    Rig rig(SettingsPage::dataStorage);
    auto controller = rig.container().notifier(settingsProvider);
    // Differs from the default in two fields. A reset that only switched the rule back on would
    // leave the limit of 1000 and fail the comparison at the end, which covers the whole value for
    // both networks.
    AutoDownloadRule off;
    off.enabled = false;
    off.videoLimit = 1000;
    controller->setAutoDownload(NetworkKind::wifi, off);
    settle(5);
    rig.tap(QStringLiteral("auto-reset"));
    // The dialog is searched from the window, as it is not looked for among the page's own
    // children.
    auto* dialog = rig.scope.window()->findChild<ConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->actionButton()->objectName(), QStringLiteral("auto-reset-confirm"));
    rig.tap(dialog->actionButton());
    EXPECT_EQ(rig.settings().autoDownload, AutoDownload{}) << "both on, no video limit";
}

// Builds the scope by hand because the rig always puts a service in. A size of nullopt means
// unknown and shows no text, unlike a size of 0, which shows that the cache is empty.
TEST(DataStorageTest, WithoutAChatServiceNoSizeIsShownAndNothingIsCleared) {
    ProviderScope scope{std::vector<Override>{}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    QPointer<QWidget> page = settingsPageMaker(SettingsPage::dataStorage)(scope.container(), stack);
    stack->push(page, settingsPageName(SettingsPage::dataStorage));
    scope.resize(600, 1600);
    scope.show();
    settle(5);
    auto* screen = qobject_cast<DataStorageScreen*>(page.data());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->size(), std::nullopt);
    auto* size = page->findChild<QLabel*>(QStringLiteral("storage-size"));
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->text().isEmpty());
    // Called directly, so the check does not depend on whether the clear row takes a tap without a
    // service.
    screen->clear();
    settle(5);
    EXPECT_FALSE(screen->busy());
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("keep-media")), nullptr) << "the settings stay";
}

// Narrows one rule step by step. Photos off leaves videos; stories off changes nothing in the
// text; the main switch off gives "No media" although videos is still set.
TEST(DataStorageTest, SummariesAndLabels) {
    AutoDownloadRule rule;
    EXPECT_EQ(autoDownloadSummary(english(), rule), QStringLiteral("Photos, Videos"));
    rule.photos = false;
    EXPECT_EQ(autoDownloadSummary(english(), rule), QStringLiteral("Videos"));
    rule.stories = false;
    EXPECT_EQ(autoDownloadSummary(russian(), rule), QStringLiteral("Видео")) << "stories never named";
    rule.enabled = false;
    EXPECT_EQ(autoDownloadSummary(english(), rule), QStringLiteral("No media"));
    EXPECT_EQ(keepMediaLabel(russian(), KeepMedia::week), QStringLiteral("1 нед."));
    EXPECT_EQ(cacheLimitLabel(english(), CacheLimit::gb5), QStringLiteral("5 GB"));
    EXPECT_EQ(cacheLimitLabel(russian(), CacheLimit::none), QStringLiteral("Без ограничений"));
}

// The type rows are removed rather than greyed out when the rule is off, so the lookup must return
// null. The rule starts switched on, and the tap may change the mobile rule only.
TEST(AutoDownloadTest, TheTypesShowOnlyWhileTheRuleIsOn) {
    Rig rig(SettingsPage::autoDownloadMobile);
    ASSERT_NE(rig.find(QStringLiteral("auto-photos")), nullptr);
    EXPECT_EQ(rig.find<SwitchRow>(QStringLiteral("auto-photos"))->value(), true);
    rig.tap(QStringLiteral("auto-enabled"));
    EXPECT_FALSE(rig.settings().autoDownload.mobile.enabled);
    EXPECT_EQ(rig.find(QStringLiteral("auto-photos")), nullptr);
    EXPECT_TRUE(rig.settings().autoDownload.wifi.enabled) << "the other kind is left";
}

// ---- the keeper

// On Linux a wired network takes the Wi-Fi rule: the rule's row, its page
// and its note name it, in both languages; the mobile rule keeps its words.
TEST(AutoDownloadTest, TheWifiRuleNamesTheWiredNetworkOnThisDesktop) {
    // Expected texts for one language, kept as UTF-8 and converted with fromUtf8 because the
    // Russian ones are not Latin-1.
    struct Texts {
        const char* row;
        const char* mobileRow;
        const char* page;
        const char* note;
    };
    const Texts inEnglish = {"When connected on Wi-Fi or Ethernet", "When using mobile data", "On Wi-Fi or Ethernet",
                             "Turn this ON if you want media to be automatically downloaded on Wi-Fi or Ethernet."};
    const Texts inRussian = {"Через Wi-Fi или проводную сеть", "Через мобильную сеть", "Через Wi-Fi или проводную сеть",
                             "Включите, чтобы файлы мультимедиа автоматически загружались, когда Вы используете Wi-Fi "
                             "или проводную сеть."};
    for (bool ru : {false, true}) {
        // Names the language in any failure message, since both passes run the same lines.
        SCOPED_TRACE(ru ? "ru" : "en");
        const Texts& t = ru ? inRussian : inEnglish;
        const QLocale locale(ru ? QLocale::Russian : QLocale::English);
        Rig data(SettingsPage::dataStorage, locale);
        auto* wifi = data.find<SettingsRowFrame>(QStringLiteral("auto-wifi"));
        auto* mobile = data.find<SettingsRowFrame>(QStringLiteral("auto-mobile"));
        ASSERT_NE(wifi, nullptr);
        ASSERT_NE(mobile, nullptr);
        EXPECT_EQ(wifi->title(), QString::fromUtf8(t.row));
        EXPECT_EQ(mobile->title(), QString::fromUtf8(t.mobileRow));

        Rig page(SettingsPage::autoDownloadWifi, locale);
        // value(0) gives null for an empty list, where indexing would be out of range.
        auto* scaffold = page.page->findChildren<GroupedScaffold*>().value(0);
        ASSERT_NE(scaffold, nullptr);
        EXPECT_EQ(scaffold->title(), QString::fromUtf8(t.page));
        // A page can hold several notes, so one match among them is enough.
        bool noted = false;
        for (auto* note : page.page->findChildren<SectionNote*>()) noted = noted || note->text() == QString::fromUtf8(t.note);
        EXPECT_TRUE(noted);
    }
    // The platform is passed in, so the wording for another desktop can be checked on this one.
    EXPECT_EQ(autoDownloadRuleTitle(english(), NetworkKind::wifi, PlatformKind::mac), QStringLiteral("When connected on Wi-Fi"))
        << "Wi-Fi alone elsewhere";
}

// Works the keeper without pages: its settings are read from a container and its media calls go to
// the fake service. With the default settings it answers 0 itself; once a limit is set, the
// service is called and its 7 comes back.
TEST(MediaCacheKeeperTest, LimitsOrNothingToDo) {
    auto service = std::make_shared<StorageService>();
    ProviderContainer container;
    MediaCacheKeeperUses uses;
    uses.settings = watched(container, settingsProvider);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    // Declared after the service and container it uses, so it is destroyed before them.
    MediaCacheKeeper keeper(std::move(uses));
    auto run = [&] {
        std::optional<std::int64_t> freed;
        // The keeper and the result go in as parameters, not captures: the lambda object is gone
        // after this statement, while a coroutine keeps its parameters in its own frame. The
        // result stays nullopt until the trim ends, so an unfinished trim cannot pass for one that
        // freed 0.
        auto task = [](MediaCacheKeeper& k, std::optional<std::int64_t>& out) -> QCoro::Task<void> {
            auto trimming = k.trim();
            out = co_await std::move(trimming);
        }(keeper, freed);
        settle(5);
        return freed;
    };
    EXPECT_EQ(run(), std::optional<std::int64_t>(0));
    EXPECT_TRUE(service->trims.empty()) << "forever and no limit: the folder is not listed";
    auto controller = container.notifier(settingsProvider);
    controller->setCacheLimit(CacheLimit::gb1);
    EXPECT_EQ(run(), std::optional<std::int64_t>(7));
    ASSERT_EQ(service->trims.size(), 1u);
    EXPECT_EQ(service->trims[0].first, std::nullopt);
    // 1 GB counts as 1024 times 1024 times 1024 bytes. The age stays nullopt while media is kept
    // forever.
    EXPECT_EQ(service->trims[0].second, std::optional<std::int64_t>(1073741824));
    controller->setKeepMedia(KeepMedia::threeDays);
    run();
    ASSERT_EQ(service->trims.size(), 2u);
    // Each run reads the settings afresh: the same keeper now passes three days, or 72 hours, as
    // the age.
    EXPECT_EQ(service->trims[1].first, std::optional<std::chrono::milliseconds>(72h));
}

TEST(MediaCacheKeeperTest, WithoutAChatServiceNobodyIsSignedInAndNothingIsTrimmed) {
    ProviderContainer bare;
    // With a limit set, the 0 at the end cannot come from having nothing to do; it has to come
    // from the absent service.
    bare.notifier(settingsProvider)->setCacheLimit(CacheLimit::gb1);
    auto keeper = bare.read(mediaCacheKeeperProvider);
    ASSERT_TRUE(keeper);
    EXPECT_FALSE(keeper->signedIn());
    std::optional<std::int64_t> freed;
    auto task = [](MediaCacheKeeper& k, std::optional<std::int64_t>& out) -> QCoro::Task<void> {
        auto trimming = k.trim();
        out = co_await std::move(trimming);
    }(*keeper, freed);
    settle(5);
    EXPECT_EQ(freed, std::optional<std::int64_t>(0)) << "a limit but no service";
}

// Checks when trims start. The count of started trims goes 0 while signed out, 1 at the sign-in, 2
// a day later and 3 at the next sign-in.
TEST(MediaCacheKeeperTest, TrimsOnEachSignInAndDailyWhileSignedIn) {
    auto service = std::make_shared<StorageService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderContainer container({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                                 clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
    // Without a limit the trims would end before reaching the service, and the last check could
    // not compare the two counts.
    container.notifier(settingsProvider)->setCacheLimit(CacheLimit::gb5);
    // Held in a variable so that the provider has a listener for the whole test.
    auto sub = container.listen(mediaCacheKeeperProvider,
                                std::function<void(const std::shared_ptr<MediaCacheKeeper>&)>([](const auto&) {}), true);
    auto keeper = container.read(mediaCacheKeeperProvider);
    settle(5);
    EXPECT_EQ(keeper->trimsStarted(), 0) << "signed out";
    // A full day passes while signed out, which is as long as the daily run takes to come due once
    // signed in.
    clock->advance(24h);
    settle(5);
    EXPECT_EQ(keeper->trimsStarted(), 0) << "nothing runs while signed out";
    service->in.emit(true);
    settle(5);
    EXPECT_EQ(keeper->trimsStarted(), 1) << "a sign-in";
    service->in.emit(true);
    settle(5);
    EXPECT_EQ(keeper->trimsStarted(), 1) << "still the same sign-in";
    clock->advance(24h);
    settle(5);
    EXPECT_EQ(keeper->trimsStarted(), 2) << "the daily run";
    // Both values are sent without settling in between, so the keeper has to react to each one;
    // looking only at the final state would miss the new sign-in.
    service->in.emit(false);
    service->in.emit(true);
    settle(5);
    EXPECT_EQ(keeper->trimsStarted(), 3) << "signing in again";
    // Matches the count of started trims: each of the three got as far as the service.
    EXPECT_EQ(service->trims.size(), 3u);
}

// ---- power saving

TEST(PowerSavingTest, TheLevelTexts) {
    // The two ends, 0 and 100, have texts of their own, and 10 stands for the levels between,
    // where the number is put into the text.
    const std::tuple<int, const char*, const char*> cases[] = {
        {0, "Always Disabled", "Never reduce power usage and keep all animations even when your battery is low."},
        {10, "When below 10%", "Automatically reduce power usage and animations when your battery is below 10%."},
        {100, "Always Enabled", "Always reduce power usage regardless of your battery level."},
    };
    for (const auto& [level, state, note] : cases) {
        EXPECT_EQ(powerStateText(english(), level), QString::fromUtf8(state));
        EXPECT_EQ(powerLevelNote(english(), level), QString::fromUtf8(note));
    }
    EXPECT_EQ(powerStateText(russian(), 20), QStringLiteral("При заряде менее 20%"));
}

// A level of 100 saves power whatever the battery holds, so the test needs no battery reading.
// Saving changes only what the switches show: the stored values stay on, and the switch shows on
// again once the level drops to 50.
TEST(PowerSavingTest, WhileSavingTheSwitchesShowOffAndATapExplainsOnce) {
    Rig rig(SettingsPage::power);
    auto controller = rig.container().notifier(settingsProvider);
    controller->setPowerSaverLevel(100);
    settle(5);
    auto* screen = qobject_cast<PowerSavingScreen*>(rig.page.data());
    ASSERT_TRUE(screen->savingActive());
    auto* stickers = rig.find<PowerOptionRow>(QStringLiteral("power-stickers"));
    ASSERT_NE(stickers, nullptr);
    EXPECT_FALSE(stickers->switchWidget()->value());
    EXPECT_TRUE(stickers->options().restricted);
    // Two different rows are tapped while the first message is still up, so the explanation may be
    // counted once only.
    rig.tap(stickers);
    rig.tap(QStringLiteral("power-gif"));
    EXPECT_TRUE(rig.settings().animateStickers) << "refused";
    EXPECT_TRUE(rig.settings().autoplayGif);
    EXPECT_EQ(screen->explained(), 1) << "once while it shows";
    EXPECT_EQ(SnackHost::of(rig.page)->current(),
              std::optional<QString>(QStringLiteral("Please turn off Low Power Mode to change these settings.")));
    controller->setPowerSaverLevel(50);
    settle(5);
    EXPECT_FALSE(SnackHost::of(rig.page)->current().has_value()) << "the explanation goes with the mode";
    EXPECT_TRUE(rig.find<PowerOptionRow>(QStringLiteral("power-stickers"))->switchWidget()->value());
}

// With blur off and spoilers on, one part of two is on: the count reads "1/2" and the group switch
// shows on, as a single part is enough. Tapping that switch when both are on turns both off, and
// the next tap turns both on.
TEST(PowerSavingTest, TheChatGroupCountsItsPartsAndExpands) {
    Rig rig(SettingsPage::power);
    auto controller = rig.container().notifier(settingsProvider);
    controller->setChatBlur(false);
    settle(5);
    auto* chat = rig.find<PowerOptionRow>(QStringLiteral("power-chat"));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->options().count, QStringLiteral("1/2"));
    EXPECT_TRUE(chat->switchWidget()->value());
    EXPECT_EQ(rig.find(QStringLiteral("power-spoiler")), nullptr);
    rig.tap(chat);  // the title: expands only
    EXPECT_TRUE(qobject_cast<PowerSavingScreen*>(rig.page.data())->expanded());
    EXPECT_TRUE(rig.settings().animateSpoilers);
    ASSERT_NE(rig.find(QStringLiteral("power-blur")), nullptr);
    // Brings the group to two of two, so the next tap on the group switch starts from everything
    // on.
    rig.tap(QStringLiteral("power-blur"));
    EXPECT_TRUE(rig.settings().chatBlur);
    rig.tap(QStringLiteral("power-chat-switch"));
    EXPECT_FALSE(rig.settings().animateSpoilers);
    EXPECT_FALSE(rig.settings().chatBlur);
    rig.tap(QStringLiteral("power-chat-switch"));
    EXPECT_TRUE(rig.settings().animateSpoilers && rig.settings().chatBlur);
}

// ---- the page's motion

std::chrono::milliseconds powerMs(double ms) { return std::chrono::milliseconds(static_cast<int>(ms)); }

// Goes from 50, where neither end label is accented, to 0, where the badge fades out and the off
// label takes the accent. The middle checks hold only while the colour change lasts more than 16
// ms longer than the fade.
TEST(PowerSavingTest, TheBadgeFadesAndTheEndLabelsChangeColourOverTheirTimes) {
    Rig rig(SettingsPage::power);
    auto controller = rig.container().notifier(settingsProvider);
    controller->setPowerSaverLevel(50);
    settle(5);
    auto* card = rig.find<PowerLevelCard>(QStringLiteral("power-level-card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->badgeOpacity(), 1);
    EXPECT_EQ(card->offEndAccent(), 0);
    controller->setPowerSaverLevel(0);
    settle(5);
    // The motion lives in the card, so a card rebuilt on a settings change would start without the
    // old state and jump to the end.
    ASSERT_EQ(rig.find<PowerLevelCard>(QStringLiteral("power-level-card")), card) << "the card moves in place";
    EXPECT_EQ(card->badgeOpacity(), 1) << "nothing jumps";
    rig.clock->advance(powerMs(kPowerBadgeFadeMs / 2));
    EXPECT_GT(card->badgeOpacity(), 0);
    EXPECT_LT(card->badgeOpacity(), 1);
    // The extra 16 ms carries the clock past the end of the fade, and also covers the fraction of
    // a millisecond that powerMs cuts off in each step.
    rig.clock->advance(powerMs(kPowerBadgeFadeMs / 2 + 16));
    EXPECT_EQ(card->badgeOpacity(), 0);
    EXPECT_GT(card->offEndAccent(), 0);
    EXPECT_LT(card->offEndAccent(), 1) << "the colour takes longer than the fade";
    rig.clock->advance(powerMs(kPowerEndColourMs));
    EXPECT_EQ(card->offEndAccent(), 1);
    EXPECT_EQ(card->onEndAccent(), 0);
}

// Opening and shutting are not mirror images: the rows are there from the first frame of opening,
// but on shutting they go only after the height has run down.
TEST(PowerSavingTest, ThePartsOpenAndShutOverTheirTimeAndTheArrowTurns) {
    Rig rig(SettingsPage::power);
    rig.tap(QStringLiteral("power-chat"));
    auto* area = rig.find<PowerPartsArea>(QStringLiteral("power-parts"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->maximumHeight(), 0) << "it opens from nothing";
    auto* chat = rig.find<PowerOptionRow>(QStringLiteral("power-chat"));
    EXPECT_EQ(chat->arrowTurn(), 0);
    // Half the arrow's time must leave both motions under way, so the area may not finish opening
    // within that time.
    rig.clock->advance(powerMs(kPowerArrowMs / 2));
    EXPECT_GT(area->maximumHeight(), 0);
    EXPECT_LT(area->maximumHeight(), kSettingsKitMetrics.powerPartsOpenHeight);
    EXPECT_GT(chat->arrowTurn(), 0);
    EXPECT_LT(chat->arrowTurn(), 1);
    rig.clock->advance(powerMs(kPowerExpandMs));
    EXPECT_EQ(area->maximumHeight(), kSettingsKitMetrics.powerPartsOpenHeight);
    EXPECT_EQ(chat->arrowTurn(), 1);
    ASSERT_NE(rig.find(QStringLiteral("power-blur")), nullptr);

    rig.tap(QStringLiteral("power-chat"));
    area = rig.find<PowerPartsArea>(QStringLiteral("power-parts"));
    ASSERT_NE(area, nullptr) << "the rows stay while the area shuts";
    EXPECT_EQ(area->maximumHeight(), kSettingsKitMetrics.powerPartsOpenHeight);
    rig.clock->advance(powerMs(kPowerExpandMs + 16));
    // The clock step ends the motion; removing the rows takes a rebuild, which this settle lets
    // run.
    settle(5);
    EXPECT_EQ(rig.find(QStringLiteral("power-blur")), nullptr) << "shut, it is empty";
    EXPECT_EQ(rig.find<PowerOptionRow>(QStringLiteral("power-chat"))->arrowTurn(), 0);
}

// Entering power saving must take effect without any clock step, while leaving it plays a motion
// from dimmed to full. The group is opened first and its motion finished, so every later height
// check expects the full height.
TEST(PowerSavingTest, RowsFadeBackWhenSavingEndsAndJumpWhileItRuns) {
    Rig rig(SettingsPage::power);
    auto controller = rig.container().notifier(settingsProvider);
    rig.tap(QStringLiteral("power-chat"));
    rig.clock->advance(powerMs(kPowerExpandMs + 16));
    controller->setPowerSaverLevel(100);
    settle(5);
    // Saving on: no motion, the rows are dimmed at once.
    for (const char* key : {"power-stickers", "power-chat"})
        EXPECT_EQ(rig.find<PowerOptionRow>(QString::fromLatin1(key))->opacity(), 0.5) << key;
    EXPECT_EQ(rig.find<PowerPartRow>(QStringLiteral("power-blur"))->opacity(), 0.5);
    EXPECT_EQ(rig.find<PowerPartRow>(QStringLiteral("power-blur"))->checked(), 0) << "shown off at once";
    EXPECT_EQ(rig.find<PowerPartsArea>(QStringLiteral("power-parts"))->maximumHeight(),
              kSettingsKitMetrics.powerPartsOpenHeight);
    controller->setPowerSaverLevel(50);
    settle(5);
    auto* stickers = rig.find<PowerOptionRow>(QStringLiteral("power-stickers"));
    auto* blur = rig.find<PowerPartRow>(QStringLiteral("power-blur"));
    // Straight after the mode ends the rows still stand where saving left them, at half opacity
    // and shown off; the clock then moves them to their stored values.
    EXPECT_EQ(stickers->opacity(), 0.5);
    EXPECT_EQ(stickers->switchWidget()->position(), 0) << "the switch slides from off";
    EXPECT_EQ(blur->checked(), 0);
    rig.clock->advance(powerMs(kPowerRestrictMs / 2));
    EXPECT_GT(stickers->opacity(), 0.5);
    EXPECT_LT(stickers->opacity(), 1);
    EXPECT_GT(blur->checked(), 0);
    // Together with the half step before, this makes one and a half times the fade, so every row
    // has reached its end.
    rig.clock->advance(powerMs(kPowerRestrictMs));
    EXPECT_EQ(stickers->opacity(), 1);
    EXPECT_EQ(blur->opacity(), 1);
    EXPECT_EQ(blur->checked(), 1);
    EXPECT_EQ(rig.find<PowerPartsArea>(QStringLiteral("power-parts"))->maximumHeight(),
              kSettingsKitMetrics.powerPartsOpenHeight)
        << "an open area stays open through a build";
}

// ---- licences

TEST(LicensesTest, TheIndexIsReadLineByLine) {
    // Of the five lines two count. The first is the header, "five" has five fields instead of
    // four, and the blank line has none. Fields are trimmed, the empty name between the commas is
    // dropped, and the last line is read although no newline ends it.
    const auto parsed = parseLicenseIndex(QStringLiteral("name\tversion\tlicense\tfiles\n"
                                                         "tgcalls\t2.7\tLGPL-3.0\tCOPYING.txt , ,NOTICE.txt\n"
                                                         "five\t1\t2\t3\t4\n"
                                                         "\n"
                                                         " webrtc \t m120 \t BSD-3-Clause \tLICENSE"));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], (LicensedComponent{QStringLiteral("tgcalls"), QStringLiteral("2.7"), QStringLiteral("LGPL-3.0"),
                                            {QStringLiteral("COPYING.txt"), QStringLiteral("NOTICE.txt")}}));
    EXPECT_EQ(parsed[1].name, QStringLiteral("webrtc"));
    EXPECT_EQ(parsed[1].version, QStringLiteral("m120"));
    EXPECT_TRUE(parseLicenseIndex(QStringLiteral("only a header")).empty());
    EXPECT_TRUE(parseLicenseIndex(QString()).empty());
}

// The separator stands only between texts that were found: "a", "missing", "b" gives two texts and
// one separator. When nothing loads, the result is empty, with no separator left over.
TEST(LicensesTest, TextsJoinInFileOrderSkippingTheMissing) {
    auto load = [](const QString& f) -> std::optional<QString> {
        if (f == u"missing") return std::nullopt;
        return QStringLiteral("text of ") + f;
    };
    EXPECT_EQ(joinedLicenseTexts({QStringLiteral("a"), QStringLiteral("missing"), QStringLiteral("b")}, load),
              QStringLiteral("text of a\n\n────────\n\ntext of b"));
    EXPECT_EQ(joinedLicenseTexts({QStringLiteral("missing")}, load), QString());
}

TEST(LicensesTest, WithoutTheCallsIndexOnlyTheOtherLibrariesShow) {
    Rig rig(SettingsPage::licenses);
    EXPECT_EQ(rig.find(QStringLiteral("licenses-source")), nullptr);
    rig.tap(QStringLiteral("licenses-other"));
    // The tap pushed a new page, so its rows are searched from the top of the stack and not
    // through the rig.
    QWidget* libraries = rig.stack->top();
    ASSERT_EQ(libraries->objectName(), QStringLiteral("licenses-libraries"));
    int rows = 0;
    // Adds 1 for each row whose name has the prefix, so other rows on the page do not count.
    for (auto* row : libraries->findChildren<SettingsRow*>()) rows += row->objectName().startsWith(u"licenses-library-");
    EXPECT_EQ(rows, int(linkedLibraries().size()));
    // The zlib row opens its licence text.
    for (std::size_t i = 0; i < linkedLibraries().size(); ++i)
        if (linkedLibraries()[i].name == u"zlib") {
            // The row's name carries the library's index in the list, which is how the entry found
            // by name leads to its row.
            auto* row = libraries->findChild<SettingsRow*>(QStringLiteral("licenses-library-%1").arg(i));
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(row, Qt::LeftButton);
            settle(5);
        }
    // Fails as well if the list holds no zlib entry, because then nothing was tapped and the
    // libraries page is still on top.
    EXPECT_EQ(rig.stack->top()->objectName(), QStringLiteral("license-text"));
}

} // namespace tolm::storage_power_test
