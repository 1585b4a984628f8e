#pragma once
// The "Chat Settings" page: message text size and bubble corners with the
// live sample, the theme and its night schedule, the chat list's lines and
// swipe, and the chat switches. Every control writes its setting through the
// settings controller at once; the sliders update the sample in place, any
// other change builds the page again from the record.
// Element keys: "appearance-screen", "text-size", "text-size-value",
// "text-size-preview", "bubble-radius", "bubble-radius-value",
// "theme-<mode>" (check "chosen"), "night-from", "night-to",
// "chat-list-two", "chat-list-three" (check "chat-list-chosen"),
// "swipe-<action>" (check "swipe-chosen"), "large-emoji", "send-by-enter",
// "raise-to-listen", "quick-reaction", "wallpaper-change",
// "app-background-change"; the time picker "night-time-picker" with its
// field "night-time-edit".

#include "base/feed.h"
#include "data/settings.h"
#include "features/settings/message_preview.h"
#include "features/settings/settings_pages.h"
#include "features/settings/settings_uses.h"
#include "widgets/settings_slider.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimeEdit;

namespace tolm {

class GroupedList;
class GroupedScaffold;
class ProviderContainer;

// A stored minute of the day as "HH:mm" (1380 is 23:00).
QString nightTimeText(int minutes);

// The 24-hour time picker of the night schedule.
class NightTimePicker : public QDialog {
    Q_OBJECT
public:
    NightTimePicker(int minutes, const QString& title, QWidget* parent = nullptr);
    QTimeEdit* edit() const { return edit_; }
    // Hour × 60 + minute of the chosen time.
    int minutes() const;
    QPushButton* okButton() const { return ok_; }

private:
    QTimeEdit* edit_;
    QPushButton* ok_;
};

class AppearanceScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        AppSettingsUses settings;
        Watched<bool> desktop;  // the desktop's message rows on top
        SettingsPageOpener openPage;
    };
    explicit AppearanceScreen(Uses uses, QWidget* parent = nullptr);
    static Uses usesOf(ProviderContainer& container);
    ~AppearanceScreen() override;

    GroupedScaffold* scaffold() const { return scaffold_; }
    MessagePreview* preview() const { return preview_; }
    // How many times the page was built (the sliders do not build it).
    int builds() const { return builds_; }
    // Opens the time picker for the start (from) or end of the night.
    void pickNightTime(bool from);

private:
    void rebuild();
    void scheduleRebuild();
    void follow(const AppSettings& settings);

    Uses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    QPointer<GroupedList> list_;
    QPointer<MessagePreview> preview_;
    QPointer<SettingsSlider> textSize_;
    QPointer<QLabel> textSizeValue_;
    QPointer<SettingsSlider> radius_;
    QPointer<QLabel> radiusValue_;
    std::optional<AppSettings> shown_;
    bool rebuildPending_ = false;
    int builds_ = 0;
    Subscription watch_;
};

} // namespace tolm
