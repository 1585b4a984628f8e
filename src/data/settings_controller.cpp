/*
 * Keeps the user's settings record and moves every change along one path: a setter passes a lambda
 * to edit(), which copies the state and hands the copy to set(), where an equal record stops and a
 * different one is published, then saved in the background. The presence and mute setters also
 * start calls of the chat service inside tasks_, which belongs to the controller. Chat mutes go
 * out as a MuteChoice, and setAlwaysNotify and rememberMutePeriod are the entry points for
 * recording them here. The provider at the end wires up the store, the service and the channel
 * lookup.
 */
#include "data/settings_controller.h"

#include "base/async_errors.h"
#include "base/clock.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/mute_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/preference_stores.h"
#include "data/providers.h"

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Not guarded by the controller's scope: the store takes the record at once
// and finishes the write even when the controller has gone meanwhile.
QCoro::Task<void> saveQuietly(std::shared_ptr<SettingsStore> store, AppSettings record) {
    try {
        // The by-value parameters live in the coroutine frame, which owns the store and the record
        // for the whole write, so replacing the store elsewhere cannot pull either away.
        auto save = store->save(std::move(record));
        co_await std::move(save);
    } catch (...) {
        // The running state stays; the next change saves again.
    }
}

// A call of the chat service nobody waits for; its failure is dropped.
QCoro::Task<void> quietly(CancelToken token, QCoro::Task<void> task) {
    try {
        co_await token.run(std::move(task));
    } catch (const TaskCancelled&) {
        // Cancellation has to be caught before the catch-all and passed on to the scope; swallowed
        // here, a cancelled task would look like one that finished.
        throw;
    } catch (...) {
    }
}

} // namespace

// {1 h, 8 h} with a new 2 h becomes {2 h, 1 h}, and the 8 h falls out. Equal periods are not
// merged.
std::vector<std::chrono::milliseconds> rememberedMutePeriods(const std::vector<std::chrono::milliseconds>& periods,
                                                             std::chrono::milliseconds period) {
    std::vector<std::chrono::milliseconds> out{period};
    if (!periods.empty()) out.push_back(periods.front());
    return out;
}

// The base is built before links_, so the store is still in links when initial() is read, and the
// move comes after. Without a store the state starts from the defaults.
SettingsController::SettingsController(Links links)
    : Notifier<AppSettings>(links.store ? links.store->initial() : AppSettings{}), links_(std::move(links)) {}

void SettingsController::set(AppSettings next) {
    // An edit that changes nothing, such as switching on what is already on, neither notifies
    // watchers nor starts a save.
    if (next == state()) return;
    // Publishing does not depend on the store: without one the settings still change for the
    // session. next is copied here because the save below takes it by move.
    setState(next);
    if (!links_.store) return;
    ++saves_;
    writes_.spawn(saveQuietly(links_.store, std::move(next)));
}

// The lambdas of these setters may capture parameters by reference because edit() applies them
// before it returns.
void SettingsController::setThemeMode(AppThemeMode mode) { edit([&](AppSettings& s) { s.themeMode = mode; }); }
void SettingsController::setLanguage(AppLanguage language) { edit([&](AppSettings& s) { s.language = language; }); }

// An empty argument leaves that end as it was: setNight(5, nullopt) changes nightFrom alone.
void SettingsController::setNight(std::optional<int> from, std::optional<int> to) {
    edit([&](AppSettings& s) {
        if (from) s.nightFrom = *from;
        if (to) s.nightTo = *to;
    });
}

void SettingsController::setMessageTextSize(double size) {
    // std::clamp would let NaN through, so anything not finite becomes 16 first. 14.4 gives 14,
    // 11.2 gives 12 after the clamp, and 40 gives 30.
    const double whole = std::isfinite(size) ? std::round(size) : 16.0;
    edit([&](AppSettings& s) { s.messageTextSize = std::clamp(whole, 12.0, 30.0); });
}

// Not rounded, unlike the text size: 12.5 stays 12.5, while 25 is held to 17, and NaN or infinity
// also gives 17.
void SettingsController::setBubbleRadius(double radius) {
    const double value = std::isfinite(radius) ? radius : 17.0;
    edit([&](AppSettings& s) { s.bubbleRadius = std::clamp(value, 0.0, 17.0); });
}

void SettingsController::setArchiveHidden(bool on) { edit([&](AppSettings& s) { s.archiveHidden = on; }); }
void SettingsController::setChatSwipe(ChatSwipe action) { edit([&](AppSettings& s) { s.chatSwipe = action; }); }
void SettingsController::setChatListThreeLines(bool on) { edit([&](AppSettings& s) { s.chatListThreeLines = on; }); }
void SettingsController::setSendByEnter(bool on) { edit([&](AppSettings& s) { s.sendByEnter = on; }); }
void SettingsController::setSendByCtrlEnter(bool on) { edit([&](AppSettings& s) { s.sendByCtrlEnter = on; }); }
void SettingsController::setLargeEmoji(bool on) { edit([&](AppSettings& s) { s.largeEmoji = on; }); }
void SettingsController::setDoubleClickReaction(bool on) { edit([&](AppSettings& s) { s.doubleClickReaction = on; }); }
void SettingsController::setQuickReaction(QString emoji) { edit([&](AppSettings& s) { s.quickReaction = emoji; }); }
void SettingsController::setRaiseToListen(bool on) { edit([&](AppSettings& s) { s.raiseToListen = on; }); }
void SettingsController::setVoiceSpeed(double speed) { edit([&](AppSettings& s) { s.voiceSpeed = speed; }); }
void SettingsController::setTranslateTo(QString code) { edit([&](AppSettings& s) { s.translateTo = code; }); }
void SettingsController::setTranslateHintsShown(int count) { edit([&](AppSettings& s) { s.translateHintsShown = count; }); }
void SettingsController::setRatesPeriod(RatePeriod period) { edit([&](AppSettings& s) { s.ratesPeriod = period; }); }
void SettingsController::setStayConnected(bool on) { edit([&](AppSettings& s) { s.stayConnected = on; }); }
void SettingsController::setInAppSound(bool on) { edit([&](AppSettings& s) { s.inAppSound = on; }); }
void SettingsController::setInAppPreview(bool on) { edit([&](AppSettings& s) { s.inAppPreview = on; }); }
void SettingsController::setDesktopNotifications(bool on) { edit([&](AppSettings& s) { s.desktopNotifications = on; }); }
void SettingsController::setFlashTaskbar(bool on) { edit([&](AppSettings& s) { s.flashTaskbar = on; }); }
void SettingsController::setWindowsNotifications(bool on) { edit([&](AppSettings& s) { s.windowsNotifications = on; }); }
void SettingsController::setTelegramNotifications(bool on) { edit([&](AppSettings& s) { s.telegramNotifications = on; }); }
void SettingsController::setWhatsAppNotifications(bool on) { edit([&](AppSettings& s) { s.whatsappNotifications = on; }); }
void SettingsController::setInstagramNotifications(bool on) { edit([&](AppSettings& s) { s.instagramNotifications = on; }); }

void SettingsController::setNotifyType(NotifyType type, NotifyTypeSettings settings) {
    edit([&](AppSettings& s) { s.notify = s.notify.withType(type, settings); });
}

void SettingsController::setKeepMedia(KeepMedia period) { edit([&](AppSettings& s) { s.keepMedia = period; }); }
void SettingsController::setCacheLimit(CacheLimit limit) { edit([&](AppSettings& s) { s.cacheLimit = limit; }); }

void SettingsController::setAutoDownload(NetworkKind kind, AutoDownloadRule rule) {
    edit([&](AppSettings& s) { s.autoDownload = s.autoDownload.withRule(kind, rule); });
}

void SettingsController::resetAutoDownload() { edit([](AppSettings& s) { s.autoDownload = AutoDownload{}; }); }
void SettingsController::setAutoplayGif(bool on) { edit([&](AppSettings& s) { s.autoplayGif = on; }); }
void SettingsController::setAutoplayVideo(bool on) { edit([&](AppSettings& s) { s.autoplayVideo = on; }); }

// 130 is stored as 100 and -5 as 0.
void SettingsController::setPowerSaverLevel(int level) {
    edit([&](AppSettings& s) { s.powerSaverLevel = std::clamp(level, 0, 100); });
}

void SettingsController::setAnimateStickers(bool on) { edit([&](AppSettings& s) { s.animateStickers = on; }); }
void SettingsController::setAnimateEmoji(bool on) { edit([&](AppSettings& s) { s.animateEmoji = on; }); }
void SettingsController::setAnimateSpoilers(bool on) { edit([&](AppSettings& s) { s.animateSpoilers = on; }); }
void SettingsController::setChatBlur(bool on) { edit([&](AppSettings& s) { s.chatBlur = on; }); }

void SettingsController::setWallpaper(Wallpaper wallpaper, bool dark) {
    edit([&](AppSettings& s) { (dark ? s.wallpaperDark : s.wallpaperLight) = wallpaper; });
}

// One edit covers both themes, so watchers get one new record and at most one save is started.
void SettingsController::resetWallpapers() {
    edit([](AppSettings& s) {
        s.wallpaperLight = Wallpaper{};
        s.wallpaperDark = Wallpaper{};
    });
}

// The flag is raised together with the background, so no record published here holds the new one
// still switched off. The other theme's pair is untouched.
void SettingsController::setAppBackground(Wallpaper wallpaper, bool dark) {
    edit([&](AppSettings& s) {
        if (dark) {
            s.appBackgroundDark = wallpaper;
            s.appBackgroundDarkOn = true;
        } else {
            s.appBackgroundLight = wallpaper;
            s.appBackgroundLightOn = true;
        }
    });
}

void SettingsController::clearAppBackgrounds() {
    edit([](AppSettings& s) {
        s.appBackgroundLight = Wallpaper{};
        s.appBackgroundDark = Wallpaper{};
        s.appBackgroundLightOn = false;
        s.appBackgroundDarkOn = false;
    });
}

void SettingsController::setTrayIcon(bool on) { edit([&](AppSettings& s) { s.trayIcon = on; }); }
void SettingsController::setStartMinimized(bool on) { edit([&](AppSettings& s) { s.startMinimized = on; }); }
void SettingsController::setIpRevealWarning(bool on) { edit([&](AppSettings& s) { s.ipRevealWarning = on; }); }

// Lower case makes "PDF" and "pdf" one entry.
void SettingsController::allowExtension(const QString& extension) {
    edit([&](AppSettings& s) { s.noWarningExtensions.insert(extension.toLower()); });
}

// Needs the same lower-casing as allowExtension, or the entry would not be found. Removing an
// extension that is not there leaves the record equal, so nothing is saved.
void SettingsController::forbidExtension(const QString& extension) {
    edit([&](AppSettings& s) { s.noWarningExtensions.erase(extension.toLower()); });
}

// An empty value is stored here and clears the bounds, whereas in setNight and setThirdColumn it
// means leave the field alone.
void SettingsController::setWindowBounds(std::optional<WindowBounds> bounds) {
    edit([&](AppSettings& s) { s.windowBounds = bounds; });
}

namespace {

// 1.0 gives 0.99 and -0.2 gives 0. NaN is sorted out before std::clamp, which would pass it on,
// and infinity gives 0 as well, not 0.99.
double listRatioOf(double ratio) {
    if (!std::isfinite(ratio)) return 0.0;
    return std::clamp(ratio, 0.0, 0.99);
}

} // namespace

// The values given land in one record, with one publish and one save, and an empty one keeps its
// field. The ratio gets the same bounds as in setDesktopListRatio.
void SettingsController::setThirdColumn(std::optional<bool> tabbedSection, std::optional<double> width,
                                        std::optional<double> extendedBy, std::optional<double> listRatio) {
    edit([&](AppSettings& s) {
        if (tabbedSection) s.tabbedSection = *tabbedSection;
        if (width) s.thirdColumnWidth = *width;
        if (extendedBy) s.thirdExtendedBy = *extendedBy;
        if (listRatio) s.desktopListRatio = listRatioOf(*listRatio);
    });
}

void SettingsController::setDesktopListRatio(double ratio) {
    edit([&](AppSettings& s) { s.desktopListRatio = listRatioOf(ratio); });
}

void SettingsController::setInterfaceScale(int percent) { edit([&](AppSettings& s) { s.interfaceScale = percent; }); }
// These four marks go one way: nothing in this class lowers them, and a second call changes and
// saves nothing.
void SettingsController::markNotificationPermissionAsked() { edit([](AppSettings& s) { s.notificationPermissionAsked = true; }); }
void SettingsController::markBatteryOffered() { edit([](AppSettings& s) { s.batteryOffered = true; }); }
void SettingsController::markMiuiLockScreenAsked() { edit([](AppSettings& s) { s.miuiLockScreenAsked = true; }); }
void SettingsController::markFullScreenCallsAsked() { edit([](AppSettings& s) { s.fullScreenCallsAsked = true; }); }

// ---- setters that act on the chat service

void SettingsController::setShowOnline(bool on) {
    // The setting is stored before the service is asked, so the user's choice stays even if the
    // call fails.
    edit([&](AppSettings& s) { s.showOnline = on; });
    // Runs even when the setting was already equal, so calling the setter again repeats the
    // request.
    if (links_.service) tasks_.spawn(quietly(tasks_.token(), links_.service().profile().setPresenceSharing(on)));
}

// Awaited, unlike the call in setShowOnline, and nothing here catches a failure of the mute.
// links_.service must be set, since calling an empty std::function throws.
QCoro::Task<void> SettingsController::setChatMuted(QString chatId, bool direct, bool muted) {
    const MuteChoice choice{muted ? MuteChoice::Kind::forever : MuteChoice::Kind::unmute};
    auto mute = tasks_.run(links_.service().mutes().muteChat(std::move(chatId), choice, direct));
    co_await std::move(mute);
}

// remember only travels inside the choice; mutePeriods changes when rememberMutePeriod is called.
QCoro::Task<void> SettingsController::muteChatFor(QString chatId, std::chrono::milliseconds period, bool remember) {
    const MuteChoice choice{MuteChoice::Kind::forPeriod, period, remember};
    auto mute = tasks_.run(links_.service().mutes().muteChat(std::move(chatId), choice, false));
    co_await std::move(mute);
}

void SettingsController::setAlwaysNotify(const QString& chatId, bool on) {
    edit([&](AppSettings& s) { s.notify = s.notify.withAlways(chatId, on); });
}

void SettingsController::rememberMutePeriod(std::chrono::milliseconds period) {
    edit([&](AppSettings& s) { s.mutePeriods = rememberedMutePeriods(s.mutePeriods, period); });
}

// A direct chat is not looked up as a channel, and without an isChannel function the chat counts
// as none. This picks the kind whose enabled flag decides between the two choices.
QCoro::Task<void> SettingsController::clearChatException(QString chatId, bool direct) {
    // Where the kind notifies that is an unmute; where it is off, the mute
    // that leaves the server unmuted and drops the always-notify mark.
    const bool channel = !direct && links_.isChannel && links_.isChannel(chatId);
    const bool kindOn = state().notify.of(channel, direct).enabled;
    const MuteChoice choice{kindOn ? MuteChoice::Kind::unmute : MuteChoice::Kind::forever};
    auto clearing = tasks_.run(links_.service().mutes().muteChat(std::move(chatId), choice, direct));
    co_await std::move(clearing);
}

// The rules are reset last because a chat's mute can itself record a mark in them through
// setAlwaysNotify, which the reset then wipes. If the unmuting throws, the rules stay as they are.
QCoro::Task<void> SettingsController::resetNotifications(std::vector<MuteTarget> chats) {
    auto unmuting = tasks_.run(muteEachChat(links_.service().mutes(), std::move(chats),
                                            MuteChoice{MuteChoice::Kind::unmute}, tasks_.token()));
    co_await std::move(unmuting);
    edit([](AppSettings& s) { s.notify = NotifyRules{}; });
}

const NotifierProvider<SettingsController> settingsProvider(
    QStringLiteral("settingsProvider"), [](Ref& ref) -> std::shared_ptr<SettingsController> {
        SettingsController::Links links;
        links.store = ref.watch(settingsStoreProvider);
        // Captured below as a raw pointer, so the container must outlive the functions stored in
        // the controller's links.
        ProviderContainer* container = &ref.container();
        // Read at each call instead of being kept, so a setter gets the service the container
        // holds at that moment.
        links.service = [container]() -> ChatService& { return *container->read(chatServiceProvider); };
        // Answers false while the chat list has no value yet and for an id that is not in it;
        // clearChatException then goes by the rules for chats that are not channels.
        links.isChannel = [container](const QString& chatId) {
            auto rows = container->read(chatServiceProvider)->chatList().watchChats();
            if (!rows || !rows->value()) return false;
            for (const auto& row : *rows->value())
                if (row && row->id == chatId) return row->isBroadcast;
            return false;
        };
        links.clock = ref.read(clockProvider);
        return std::make_shared<SettingsController>(std::move(links));
    });

} // namespace tolm
