#pragma once
// The sheet a tap on the own cell opens while a story upload has failed:
// "Could not post the story" with what went wrong, then retry or delete.
// Dismissing it leaves the upload as it was.
// Element keys: "own-story-failed-sheet", "own-story-failed-title",
// "own-story-failed-error", "own-story-retry", "own-story-drop".

#include "data/stories/story_uploads.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

// The upload the sheet offers: the last one that failed; none when none did.
std::optional<StoryUpload> failedUploadOffered(const std::vector<StoryUpload>& uploads);

class StoryFailedSheet : public QDialog {
    Q_OBJECT
public:
    // error: the failure's words.
    StoryFailedSheet(const QString& error, QWidget* parent);
    // true: retry; false: delete; none: dismissed.
    const std::optional<bool>& chosen() const { return chosen_; }
    void choose(bool retry);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<bool> chosen_;
};

struct FailedUploadUses {
    std::function<std::vector<StoryUpload>()> uploads;  // the account's, now
    std::function<void(std::int64_t id)> retry;
    std::function<void(std::int64_t id)> drop;
    // The retry or delete question; none when dismissed. Empty: the sheet.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* from, QString error)> ask;
};

// Offers the last failed upload and does what the user picks, while from is
// still there; completes at once when nothing failed.
QCoro::Task<void> offerFailedUpload(QWidget* from, FailedUploadUses uses);

} // namespace tolm
