#pragma once
// The "Data and Storage" page: the media cache's size with a way to empty
// it, how long unused media stay and how large the cache may grow (applied
// at once by the media cache keeper), the automatic download rules of
// mobile data and Wi-Fi, and GIF and video autoplay. AutoDownloadScreen is
// the page of one network kind.
// Element keys: "data-screen", "storage-media", "storage-size", "storage-clear",
// "keep-media", "cache-limit" (their sheets "<key>-sheet" with rows
// "<key>-<value>"), "auto-mobile", "auto-wifi" (their "-switch"), "auto-reset"
// (its dialog's button "auto-reset-confirm"), "autoplay-gif", "autoplay-video";
// the network page "auto-download-screen", "auto-enabled", "auto-photos",
// "auto-videos", "auto-stories".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/auto_download.h"
#include "data/group_ref.h"
#include "data/settings.h"
#include "features/settings/settings_pages.h"
#include "platform/platform_kind.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class GroupedList;
class GroupedScaffold;
class MediaCacheKeeper;
class MediaOps;
class ProviderContainer;
class SettingsController;

QString autoDownloadSummary(const AppLocalizations& l10n, const AutoDownloadRule& rule);
QString keepMediaLabel(const AppLocalizations& l10n, KeepMedia keep);
QString cacheLimitLabel(const AppLocalizations& l10n, CacheLimit limit);
// The rule's title in the page's list and the settings search. On Linux a
// wired network takes the Wi-Fi rule, and the texts say so.
QString autoDownloadRuleTitle(const AppLocalizations& l10n, NetworkKind kind, PlatformKind platform = platformKind);

// A bottom sheet of single-choice rows; the chosen index, none when left.
class ChoiceSheet : public QDialog {
    Q_OBJECT
public:
    ChoiceSheet(const QString& key, const std::vector<std::pair<QString, QString>>& values, int current,
                QWidget* parent = nullptr);
    std::optional<int> chosen() const { return chosen_; }

private:
    std::optional<int> chosen_;
};

struct DataStorageUses {
    Watched<AppSettings> settings;
    std::shared_ptr<SettingsController> settingsControl;
    GroupRef<MediaOps> media;  // empty: no size is shown and emptying fails
    std::shared_ptr<MediaCacheKeeper> keeper;  // none: a new limit is applied later
    SettingsPageOpener openPage;
};

struct AutoDownloadUses {
    Watched<AppSettings> settings;
    std::shared_ptr<SettingsController> settingsControl;
};

DataStorageUses dataStorageUses(ProviderContainer& container);
AutoDownloadUses autoDownloadUses(ProviderContainer& container);

class DataStorageScreen : public QWidget {
    Q_OBJECT
public:
    explicit DataStorageScreen(DataStorageUses uses, QWidget* parent = nullptr);
    ~DataStorageScreen() override;

    std::optional<std::int64_t> size() const { return size_; }
    bool busy() const { return busy_; }
    void clear();
    void chooseKeepMedia();
    void chooseCacheLimit();
    void resetAutoDownload();

private:
    void rebuild();
    void scheduleRebuild();
    QCoro::Task<void> counting();
    QCoro::Task<void> clearing();
    QCoro::Task<void> applying();
    QCoro::Task<void> choosingKeep();
    QCoro::Task<void> choosingLimit();
    QCoro::Task<void> resetting();

    DataStorageUses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    QPointer<GroupedList> list_;
    std::optional<std::int64_t> size_;
    bool busy_ = false;
    bool pending_ = false;
    Subscription watch_;
    TaskScope tasks_;
};

class AutoDownloadScreen : public QWidget {
    Q_OBJECT
public:
    AutoDownloadScreen(AutoDownloadUses uses, NetworkKind kind, QWidget* parent = nullptr);
    ~AutoDownloadScreen() override;

private:
    void rebuild();
    void scheduleRebuild();
    void store(AutoDownloadRule rule);

    AutoDownloadUses uses_;
    NetworkKind kind_;
    GroupedScaffold* scaffold_ = nullptr;
    AutoDownloadRule shown_;
    bool pending_ = false;
    Subscription watch_;
};

} // namespace tolm
