#pragma once
// The "Power Usage" page: the battery level under which the low power mode
// starts (a slider 0..100 with its state line and badge), and the switches
// of the animations and autoplay that the mode turns off. While the mode is
// on, the switches show off and a tap explains why instead of changing.
// Element keys: "power-screen", "power-level-card", "power-slider",
// "power-state", "power-badge", "power-note", "power-stickers", "power-emoji",
// "power-chat" (its "power-chat-switch", "power-chat-count"), "power-spoiler",
// "power-blur" (their "-check"), "power-video", "power-gif".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "features/media/media_policy.h"
#include "data/settings.h"
#include "features/settings/settings_uses.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace tolm {

class AppLocalizations;
class GroupedScaffold;
class GroupedList;
class PowerLevelCard;
class ProviderContainer;
class SectionNote;

// The note under the level card.
QString powerLevelNote(const AppLocalizations& l10n, int level);

class PowerSavingScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        AppSettingsUses settings;
        // Whether the low power mode is on now.
        Watched<MediaPolicy> policy;
    };
    static Uses usesOf(ProviderContainer& container);

    explicit PowerSavingScreen(Uses uses, QWidget* parent = nullptr);
    ~PowerSavingScreen() override;

    bool expanded() const { return expanded_; }
    bool savingActive() const;
    // How many times the restriction was explained.
    int explained() const { return explained_; }

private:
    void rebuild();
    void scheduleRebuild();
    void setLevel(int value);
    void follow(const AppSettings& settings);
    void sayWhy();

    Uses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    QPointer<GroupedList> list_;
    bool expanded_ = false;
    bool pending_ = false;
    bool lastActive_ = false;
    int explained_ = 0;
    QPointer<PowerLevelCard> card_;
    QPointer<SectionNote> note_;
    std::optional<AppSettings> shown_;
    // What the last build showed, for the next one to move from.
    struct Shown {
        bool active = false;
        bool expanded = false;
        std::map<QString, bool> values;
    };
    std::optional<Shown> built_;
    Subscription settingsWatch_;
    Subscription policyWatch_;
};

} // namespace tolm
