#pragma once
// The full-window composer of an own story: the story as it will be posted
// (a photo on its 1080 x 1920 frame, a video's still), a caption of at most
// 200 characters, the fixed 24-hour lifetime, and Next, which asks for the
// audience and hands the story to the uploads, then closes at once; the
// upload runs on without it.
// Element keys: "story-composer", "story-composer-close", "story-composer-photo",
// "story-composer-video", "story-caption", "story-caption-left",
// "story-period", "story-period-24", "story-composer-next".

#include "base/task_scope.h"
#include "base/worker.h"
#include "content/text_styles.h"
#include "data/telegram/telegram_story_posts.h"
#include "features/input/format_keys.h"
#include "features/media/media_slots.h"
#include "features/stories/story_frame.h"
#include "features/stories/story_privacy_sheet.h"

#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tolm {

class StoryComposerScreen : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriod{86400};

    struct Uses {
        // The audience sheet from the choices of the last story; none when dismissed.
        std::function<QCoro::Task<std::optional<StoryChoices>>(QWidget* from, StoryChoices start)> askAudience;
        std::function<StoryChoices()> remembered;
        std::function<void(StoryChoices)> remember;
        // Hands the story to the account's uploads (not waited for).
        std::function<void(StoryDraft)> post;
        // Where photo frames are saved.
        QString framesFolder;
    };

    StoryComposerScreen(Uses uses, QString path, QString name, bool isVideo, std::optional<VideoInfo> video,
                        QWidget* parent = nullptr);
    ~StoryComposerScreen() override;

    void next();
    // The length of the trimmed caption, in UTF-16 units.
    int captionLength() const;
    bool tooLong() const;
    bool busy() const { return busy_; }
    bool failed() const { return failed_; }
    const std::optional<StoryFrame>& frame() const { return frame_; }
    bool canGoNext() const;
    QPlainTextEdit* caption() const { return caption_; }
    QLabel* counter() const { return counter_; }
    QPushButton* nextButton() const { return next_; }
    // The period menu as it opens; the caller shows or drops it.
    QMenu* periodMenu();
    // The caption field's menu for its selection now: the standard entries,
    // then the formatting ones (no link: a story caption carries none here).
    QMenu* captionMenu();
    // Formats [from, to) of the caption.
    void applyFormat(FormatKey format, int from, int to);
    const StyleRanges& captionStyles() const { return styles_; }
    // Told when a frame request ended (made or failed).
    std::function<void()> onFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Made {
        std::optional<StoryFrame> frame;
        QImage preview;
        bool threw = false;
    };
    QCoro::Task<void> makeFrame();
    QCoro::Task<void> goNext();
    void changed();
    void place();
    QRectF box() const;

    Uses uses_;
    QString path_;
    QString name_;
    const bool isVideo_;
    const std::optional<VideoInfo> video_;
    StyleRanges styles_;  // of the caption as typed
    QString captionText_;  // the caption the styles belong to
    QImage still_;    // a video's still
    QImage preview_;  // a photo's frame, scaled for the screen
    std::optional<StoryFrame> frame_;
    bool busy_ = false;
    bool failed_ = false;
    bool framed_ = false;  // the first frame was asked for
    bool asking_ = false;  // the audience sheet is open
    bool posted_ = false;  // the frame went to the uploads

    QToolButton* close_ = nullptr;
    QWidget* picture_ = nullptr;
    QWidget* bar_ = nullptr;
    QPlainTextEdit* caption_ = nullptr;
    QLabel* counter_ = nullptr;
    QToolButton* period_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* failedText_ = nullptr;
    QWidget* spinner_ = nullptr;
    std::unique_ptr<Worker> frames_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
