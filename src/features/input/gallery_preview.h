#pragma once
// The full-screen preview of the attachment sheet: pages sideways through
// the items the sheet has loaded, from the tapped one; chooses and unchooses
// the shown item, edits a shown photo in the photo editor, plays a shown
// video in place, and sends. It shares the sheet's choice, edits and
// caption; back returns nothing, send an AttachMedia.
// Element keys: "gallery-preview", "gallery-preview-close",
// "gallery-preview-check", "gallery-preview-crop", "gallery-preview-draw",
// "gallery-preview-text", "gallery-preview-edited" (the page while it shows
// an edited copy), "gallery-preview-play", "gallery-preview-video",
// "attach-caption", "attach-send".

#include "widgets/photo_openers.h"
#include "base/task_scope.h"
#include "features/input/attachment_sheet.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QTextEdit;
class QToolButton;

namespace tolm {

QString editorTabName(EditorTab tab);

class GalleryPreviewPage;

class GalleryPreview : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The photo editor on a file at a tab; none when it was left.
        std::function<QCoro::Task<std::optional<PhotoEditResult>>(QString fileName, QString path, EditorTab tab)> edit;
        // A playing video of a local file, made inside parent.
        std::function<QWidget*(QString path, QWidget* parent)> video;
    };

    // gallery, items and picks are the sheet's, borrowed for the preview's life.
    GalleryPreview(Gallery& gallery, const std::vector<GalleryItem>& items, int start, AttachPicks& picks,
                   QWidget* parent = nullptr);
    ~GalleryPreview() override;

    void setHooks(Hooks hooks);
    int index() const { return index_; }
    const GalleryItem& current() const { return items_.at(std::size_t(index_)); }
    void showIndex(int index);
    void toggleShown();
    void sendShown();
    void edit(EditorTab tab);
    void play();
    const std::optional<AttachMedia>& result() const { return result_; }
    GalleryPreviewPage* page() const { return page_; }
    // The count on the send button: the chosen items, 1 when none are.
    int sendCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> editing(EditorTab tab);
    QCoro::Task<> playing(CancelToken token);
    void refresh();
    void loadPicture();

    Gallery& gallery_;
    const std::vector<GalleryItem>& items_;
    AttachPicks& picks_;
    int index_ = 0;
    Hooks hooks_;
    std::optional<AttachMedia> result_;
    GalleryPreviewPage* page_ = nullptr;
    QWidget* check_ = nullptr;
    QWidget* editRow_ = nullptr;
    QTextEdit* caption_ = nullptr;
    AttachSendButton* send_ = nullptr;
    bool syncing_ = false;
    int generation_ = 0;  // answers for a page no longer shown are dropped
    std::unique_ptr<TaskScope> pageTasks_ = std::make_unique<TaskScope>();
    TaskScope tasks_;
};

// The shown item's picture (fit inside), or its playing video, and the play button.
class GalleryPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit GalleryPreviewPage(QWidget* parent = nullptr);
    void setPicture(std::optional<QImage> picture, bool edited);
    void setPlayable(bool playable);
    void setVideo(QWidget* video);
    const std::optional<QImage>& picture() const { return picture_; }
    QWidget* video() const { return video_; }
    bool playShown() const;

Q_SIGNALS:
    void playTapped();
    void swiped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QImage> picture_;
    QToolButton* play_ = nullptr;
    QWidget* video_ = nullptr;
    QPointF pressAt_;
};

// Shows the preview over the window and waits: the AttachMedia of a send, none on back.
QCoro::Task<std::optional<AttachMedia>> showGalleryPreview(QWidget* parent, Gallery& gallery,
                                                           const std::vector<GalleryItem>& items, int start,
                                                           AttachPicks& picks);

} // namespace tolm
