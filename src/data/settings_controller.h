#pragma once
// The one writer of the user's settings: each setter makes a new record by
// copy, publishes it to every screen that watches settingsProvider and saves
// it through the settings store without waiting. A save once asked for ends
// even when the controller goes first (the store is replaced, the app
// quits). A few setters also act on the chat service, because a chat's mute
// lives both on the server and in the settings (its always-notify exception).

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/chat_muting.h"
#include "data/settings.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;
class Clock;
class SettingsStore;

// The remembered mute periods: the new one first, then the previous first
// one, no more than two.
std::vector<std::chrono::milliseconds> rememberedMutePeriods(const std::vector<std::chrono::milliseconds>& periods,
                                                             std::chrono::milliseconds period);

class SettingsController final : public Notifier<AppSettings>, public MuteSettings {
public:
    struct Links {
        std::shared_ptr<SettingsStore> store;
        // The chat service, asked only when a setter acts on it.
        std::function<ChatService&()> service;
        // Whether the chat is a channel in the server's chat list.
        std::function<bool(const QString& chatId)> isChannel;
        std::shared_ptr<Clock> clock;
    };

    // Starts from the store's loaded record.
    explicit SettingsController(Links links);

    void setThemeMode(AppThemeMode mode);
    void setLanguage(AppLanguage language);
    void setNight(std::optional<int> from, std::optional<int> to);
    // Rounded to a whole number, then held to 12..30.
    void setMessageTextSize(double size);
    void setBubbleRadius(double radius);
    void setArchiveHidden(bool on);
    void setChatSwipe(ChatSwipe action);
    void setChatListThreeLines(bool on);
    void setSendByEnter(bool on);
    void setSendByCtrlEnter(bool on);
    void setLargeEmoji(bool on);
    void setDoubleClickReaction(bool on);
    void setQuickReaction(QString emoji);
    void setRaiseToListen(bool on);
    void setVoiceSpeed(double speed);
    void setTranslateTo(QString code);
    void setTranslateHintsShown(int count);
    void setRatesPeriod(RatePeriod period);
    void setStayConnected(bool on);
    void setInAppSound(bool on);
    void setInAppPreview(bool on);
    void setDesktopNotifications(bool on);
    void setFlashTaskbar(bool on);
    void setWindowsNotifications(bool on);
    void setTelegramNotifications(bool on);
    void setWhatsAppNotifications(bool on);
    void setInstagramNotifications(bool on);
    void setNotifyType(NotifyType type, NotifyTypeSettings settings);
    void setKeepMedia(KeepMedia period);
    void setCacheLimit(CacheLimit limit);
    void setAutoDownload(NetworkKind kind, AutoDownloadRule rule);
    void resetAutoDownload();
    void setAutoplayGif(bool on);
    void setAutoplayVideo(bool on);
    void setPowerSaverLevel(int level);
    void setAnimateStickers(bool on);
    void setAnimateEmoji(bool on);
    void setAnimateSpoilers(bool on);
    void setChatBlur(bool on);
    void setWallpaper(Wallpaper wallpaper, bool dark);
    void resetWallpapers();
    void setAppBackground(Wallpaper wallpaper, bool dark);
    void clearAppBackgrounds();
    void setTrayIcon(bool on);
    void setStartMinimized(bool on);
    void setIpRevealWarning(bool on);
    void allowExtension(const QString& extension);
    void forbidExtension(const QString& extension);
    void setWindowBounds(std::optional<WindowBounds> bounds);
    void setThirdColumn(std::optional<bool> tabbedSection, std::optional<double> width,
                        std::optional<double> extendedBy, std::optional<double> listRatio);
    void setDesktopListRatio(double ratio);
    void setInterfaceScale(int percent);
    void markNotificationPermissionAsked();
    void markBatteryOffered();
    void markMiuiLockScreenAsked();
    void markFullScreenCallsAsked();

    // Also switches presence sharing of the chat service, without waiting.
    void setShowOnline(bool on);
    // Through the chat service's whole mute of a chat (MuteOps::muteChat,
    // data/chat_muting.h), the one every screen takes; it records what it
    // changes in these settings.
    QCoro::Task<void> setChatMuted(QString chatId, bool direct, bool muted);
    QCoro::Task<void> muteChatFor(QString chatId, std::chrono::milliseconds period, bool remember);
    // Back to what the chat's kind says: unmuted with no always-notify mark.
    QCoro::Task<void> clearChatException(QString chatId, bool direct);
    // Unmutes each chat in order, then every kind back on with no exceptions.
    QCoro::Task<void> resetNotifications(std::vector<MuteTarget> chats);

    // What a chat's mute reads and records here.
    const NotifyRules& notifyRules() const override { return state().notify; }
    void setAlwaysNotify(const QString& chatId, bool on) override;
    void rememberMutePeriod(std::chrono::milliseconds period) override;

    // How many saves were started (for tests of "nothing written").
    int savesStarted() const { return saves_; }

private:
    template <class Edit>
    void edit(Edit&& change) {
        set(state().copyWith(std::forward<Edit>(change)));
    }
    void set(AppSettings next);

    Links links_;
    int saves_ = 0;
    TaskScope writes_;  // saves under way; each runs to its end
    TaskScope tasks_;   // presence sharing still running
};

// The settings as they stand; the controller is reached with
// container.notifier(settingsProvider). It is made again when the settings
// store is replaced.
extern const NotifierProvider<SettingsController> settingsProvider;

} // namespace tolm
