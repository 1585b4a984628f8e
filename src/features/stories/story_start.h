#pragma once
// Posting an own story begins here: the bridge is asked whether the account
// may post now, the user picks a photo or a video (the source sheet offers
// the camera only where there is one), the file is checked (a video of at
// most 59.5 s) and the composer opens for it. Each step after a wait goes on
// only while the screen it started from is still there.
// Element keys: "story-source-sheet", "story-from-camera", "story-from-gallery".

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_stories.h"
#include "features/media/gallery.h"
#include "features/media/media_slots.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

inline constexpr std::chrono::microseconds kStoryVideoMost{59500000};

// A video by the picker's image flag, its MIME type or its name's extension.
bool pickedIsVideo(const PickedMedia& picked);

// Camera or gallery: true for the camera, false for the gallery.
class StorySourceSheet : public QDialog {
    Q_OBJECT
public:
    explicit StorySourceSheet(QWidget* parent = nullptr);
    const std::optional<bool>& chosen() const { return chosen_; }
    void choose(bool camera);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<bool> chosen_;
};

struct StoryStartUses {
    std::function<QCoro::Task<StoryCanSend>(std::optional<QString> account)> canSend;
    std::shared_ptr<MediaPicker> picker;
    // Whether the picker can take a photo here; without a camera the gallery opens at once.
    bool camera = false;
    std::shared_ptr<MediaProbe> probe;
    // Opens the composer and waits until it is closed.
    std::function<QCoro::Task<void>(QWidget* from, PickedMedia picked, bool isVideo, std::optional<VideoInfo> video,
                                    std::optional<QString> account)>
        openComposer;
    // The camera or gallery question; none when dismissed. Empty: the source sheet.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* from)> askSource;
};

// Completes when the flow has handed over or stopped. The can-send check's
// ChatException is shown and ends the flow; a bridge without the route lets
// the user go on.
QCoro::Task<void> startStory(QWidget* from, std::optional<QString> account, StoryStartUses uses);
// Checks the picked file and opens the composer for it.
QCoro::Task<void> composeStory(QWidget* from, PickedMedia picked, std::optional<QString> account,
                               StoryStartUses uses);

// The flow over the app's providers: the chat service, the media picker and
// probe, the remembered choices and the account's uploads.
StoryStartUses storyStartUses(ProviderContainer& container);

// Runs started flows for as long as it lives (the app's binding holds it).
class StoryStarting {
public:
    explicit StoryStarting(ProviderContainer& container) : container_(container) {}
    void start(QWidget* from, std::optional<QString> account);

private:
    ProviderContainer& container_;
    TaskScope tasks_;
};

// startStoryProvider bound to the flow above, for the composition root.
Override startStoryOverride();

} // namespace tolm
