#pragma once
// Reporting a story. The bridge leads: each answer ends the dialogue, offers
// reasons to choose from, or asks for a comment on the chosen reason; one
// sheet per question, no more than six requests in all. A bridge without
// the report route ends it silently and Report leaves the menu for the run.
//
//   tasks_.spawn(reportStory(page, uses.stories, uses.off, account, peer, story));
//
// Element keys: "story-report-options" (the reasons sheet, rows
// "story-report-" + option code), "story-report-comment" (the comment
// sheet), "story-report-words", "story-report-send"; the snack "story-reported".

#include "data/group_ref.h"
#include "data/ops/telegram_story_ops.h"
#include "data/telegram/telegram_stories.h"
#include "widgets/dialogs.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QPlainTextEdit;

namespace tolm {

class StoryRoutesOff;

// The comment sheet: Send Report is enabled while the comment may be empty
// or holds more than spaces.
class StoryReportWords : public ThemedDialog {
    Q_OBJECT
public:
    StoryReportWords(bool optional, QWidget* parent);
    QPlainTextEdit* field() const { return field_; }
    DialogButton* sendButton() const { return send_; }
    // The trimmed comment, once sent.
    const std::optional<QString>& sent() const { return sent_; }

private:
    bool optional_;
    QPlainTextEdit* field_;
    QLabel* counter_;
    DialogButton* send_;
    std::optional<QString> sent_;
};

// The option code chosen, none when dismissed.
QCoro::Task<std::optional<QString>> askStoryReportOption(QWidget* over, StoryReport question);
// The comment, none when dismissed.
QCoro::Task<std::optional<QString>> askStoryReportComment(QWidget* over, bool optional);

// Runs the whole dialogue; never fails outward with a chat failure.
QCoro::Task<void> reportStory(QWidget* over, GroupRef<TelegramStoryOps> stories, std::shared_ptr<StoryRoutesOff> off,
                              std::optional<QString> account, TelegramStoryPeer peer, TelegramStory story);

} // namespace tolm
