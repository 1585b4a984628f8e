/*
 * Shows one gallery item at a time under floating bars and lets it be chosen, captioned, edited,
 * played or sent. The choice, edits and caption live in the shared AttachPicks: the widgets write
 * to it, and its changed signal brings refresh() to pull the new state back. Turning a page goes
 * through showIndex(), which calls refresh() and then loadPicture(); that replaces the page's task
 * scope and raises a generation number, so late answers for an earlier page are dropped. Edits run
 * in a separate scope that outlives page turns.
 */
#include "features/input/gallery_preview.h"

#include "widgets/scaled_size.h"
#include "widgets/glyphs.h"

#include "l10n/app_localizations.h"
#include "platform/media_back_end.h"
#include "widgets/dialogs.h"
#include "widgets/theme/theme.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifdef QT_MULTIMEDIA_LIB
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#endif

namespace tolm {

namespace {

// The side asked of thumbnail() for an unedited item; an edited copy is read whole from its own
// file.
constexpr int kPreviewSide = 1600;

// A local video playing in place, its frames drawn fit inside.
class PreviewVideo : public QWidget {
public:
    PreviewVideo(const QString& path, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("gallery-preview-video"));
#ifdef QT_MULTIMEDIA_LIB
        // Without a back end that loads the preview shows no frames.
        if (!mediaBackEndLoads()) return;
        player_ = new QMediaPlayer(this);
        sink_ = new QVideoSink(this);
        player_->setVideoSink(sink_);
        // The sink hands over decoded frames, and the last one is kept as an image; update()
        // schedules the repaint that shows it.
        connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            frame_ = frame.toImage();
            update();
        });
        player_->setSource(QUrl::fromLocalFile(path));
        player_->play();
#else
        Q_UNUSED(path);
#endif
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (frame_.isNull()) return;
        QPainter p(this);
        // Scales to the largest size that fits and centres it: a 1920x1080 frame in an 800x800
        // widget becomes 800x450, drawn 175 from the top.
        const QSizeF fit = QSizeF(frame_.size()).scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height()), frame_);
    }

private:
#ifdef QT_MULTIMEDIA_LIB
    QMediaPlayer* player_ = nullptr;
    QVideoSink* sink_ = nullptr;
#endif
    QImage frame_;
};

// The choose circle of the top bar, 1.25 times the tile's.
class PreviewCheck : public QAbstractButton {
public:
    // Keeps references to the choice and the preview and looks the number up at paint time, so it
    // stores no state that could go stale; refresh() has to call update() on it to show a change.
    PreviewCheck(AttachPicks& picks, const GalleryPreview& preview, QWidget* parent)
        : QAbstractButton(parent), picks_(picks), preview_(preview) {
        setScaledFixedSize(this, QSizeF(30, 30));
        // Whether the item is chosen is held by the picks, so the button must not keep a checked
        // state of its own.
        setCheckable(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintAttachCheck(p, QRectF(rect()), picks_.numberOf(preview_.current().id), Theme::of(this),
                         interfaceScaleOf(this));
    }

private:
    AttachPicks& picks_;
    const GalleryPreview& preview_;
};

// The top bar fades from the overlay colour to nothing over the picture.
class PreviewTopBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor overlay = Theme::of(this).colors.mediaOverlay;
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, overlay);
        // The same colour at alpha 0, so down the bar just the opacity changes.
        QColor clear = overlay;
        clear.setAlpha(0);
        fade.setColorAt(1, clear);
        p.fillRect(rect(), fade);
    }
};

QToolButton* previewButton(QWidget* parent, const QString& key, Glyph glyph, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(key);
    setButtonGlyph(b, glyph);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    // Without focus a click here leaves the keyboard where it was, for instance in the caption.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The names end the object names of the edit buttons: crop gives "gallery-preview-crop".
QString editorTabName(EditorTab tab) {
    switch (tab) {
    case EditorTab::crop: return QStringLiteral("crop");
    case EditorTab::draw: return QStringLiteral("draw");
    case EditorTab::text: return QStringLiteral("text");
    }
    return {};
}

// ---- One page

GalleryPreviewPage::GalleryPreviewPage(QWidget* parent) : QWidget(parent) {
    play_ = new QToolButton(this);
    play_->setObjectName(QStringLiteral("gallery-preview-play"));
    setButtonGlyph(play_, Glyph::play_arrow, 36);
    play_->setFixedSize(56, 56);
    play_->setAutoRaise(true);
    play_->hide();
    connect(play_, &QToolButton::clicked, this, &GalleryPreviewPage::playTapped);
}

// Takes the picture over. With nullopt the page paints its background alone, which is how
// loadPicture() blanks it until the new answer comes.
void GalleryPreviewPage::setPicture(std::optional<QImage> picture, bool edited) {
    picture_ = std::move(picture);
    setObjectName(edited ? QStringLiteral("gallery-preview-edited") : QStringLiteral("gallery-preview-page"));
    update();
}

void GalleryPreviewPage::setPlayable(bool playable) {
    // A video already in place keeps the button hidden, so when the page turns the old video has
    // to be removed before this is called.
    play_->setVisible(playable && !video_);
    play_->raise();
}

void GalleryPreviewPage::setVideo(QWidget* video) {
    // The page owns its video: setting another, or nullptr, deletes the last one at once. Deleting
    // a null pointer does nothing, so the first call needs no check.
    delete video_;
    video_ = video;
    if (video_) {
        // The video is in no layout, so it is sized here and again in resizeEvent().
        video_->setGeometry(rect());
        video_->show();
        play_->hide();
    }
}

// Asks isHidden() rather than isVisible(), which would be false for as long as the page itself is
// not on screen.
bool GalleryPreviewPage::playShown() const { return !play_->isHidden(); }

void GalleryPreviewPage::resizeEvent(QResizeEvent*) {
    play_->move(width() / 2 - play_->width() / 2, height() / 2 - play_->height() / 2);
    if (video_) video_->setGeometry(rect());
}

void GalleryPreviewPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.viewerBackground);
    if (picture_ && !picture_->isNull()) {
        const QSizeF fit = QSizeF(picture_->size()).scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height()),
                    *picture_);
    }
    // The disc behind the play button is painted by the page, since a parent paints before its
    // children and the button's glyph then lands on top.
    if (playShown()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.mediaOverlay);
        p.drawEllipse(play_->geometry());
    }
}

// The base handler is left out on purpose of the drag: it would ignore the press, and the release
// would then go to a parent widget instead of this page.
void GalleryPreviewPage::mousePressEvent(QMouseEvent* event) { pressAt_ = event->position(); }

void GalleryPreviewPage::mouseReleaseEvent(QMouseEvent* event) {
    // A sideways drag of a fifth of the page turns it.
    const double dx = event->position().x() - pressAt_.x();
    // On a page 500 wide the limit is 100: a drag from x 300 to 180 gives dx -120 and emits 1, the
    // next item; 120 to the right emits -1. A shorter drag emits nothing.
    if (std::abs(dx) > width() / 5.0) Q_EMIT swiped(dx < 0 ? 1 : -1);
}

// ---- The preview

GalleryPreview::GalleryPreview(Gallery& gallery, const std::vector<GalleryItem>& items, int start, AttachPicks& picks,
                               QWidget* parent)
    : QDialog(parent), gallery_(gallery), items_(items), picks_(picks),
      index_(std::clamp(start, 0, std::max(0, int(items.size()) - 1))) {
    setObjectName(QStringLiteral("gallery-preview"));
    setWindowFlag(Qt::FramelessWindowHint);
    const Theme& theme = Theme::of(parent ? parent : this);
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    page_ = new GalleryPreviewPage(this);
    connect(page_, &GalleryPreviewPage::playTapped, this, &GalleryPreview::play);
    // The sum may fall outside the list at either end; showIndex() ignores it then.
    connect(page_, &GalleryPreviewPage::swiped, this, [this](int direction) { showIndex(index_ + direction); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new PreviewTopBar(this);
    top->setObjectName(QStringLiteral("gallery-preview-top"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 0, 12, 16);
    auto* close = previewButton(top, QStringLiteral("gallery-preview-close"), Glyph::arrow_back, l10n.text("inputClose"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    auto* check = new PreviewCheck(picks_, *this, top);
    check->setObjectName(QStringLiteral("gallery-preview-check"));
    connect(check, &QAbstractButton::clicked, this, &GalleryPreview::toggleShown);
    check_ = check;
    topRow->addWidget(close);
    topRow->addStretch(1);
    topRow->addWidget(check);
    column->addWidget(top);
    column->addStretch(1);

    editRow_ = new QWidget(this);
    auto* editButtons = new QHBoxLayout(editRow_);
    editButtons->addStretch(1);
    const std::pair<EditorTab, std::pair<Glyph, const char*>> tabs[] = {
        {EditorTab::crop, {Glyph::crop, "galleryCrop"}},
        {EditorTab::draw, {Glyph::draw, "galleryDraw"}},
        {EditorTab::text, {Glyph::title, "galleryText"}},
    };
    for (const auto& [tab, look] : tabs) {
        auto* b = previewButton(editRow_, QStringLiteral("gallery-preview-") + editorTabName(tab),
                                look.first, l10n.text(look.second));
        // The init capture copies the tab. The structured binding refers into a local array that
        // is gone by the time a click arrives.
        connect(b, &QToolButton::clicked, this, [this, t = tab] { edit(t); });
        editButtons->addWidget(b);
    }
    editButtons->addStretch(1);
    column->addWidget(editRow_);

    auto* bar = new QWidget(this);
    QPalette barColours = bar->palette();
    barColours.setColor(QPalette::Window, theme.colors.inputBar);
    bar->setPalette(barColours);
    bar->setAutoFillBackground(true);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 8, 8);
    barRow->setSpacing(8);
    caption_ = new QTextEdit(bar);
    caption_->setObjectName(QStringLiteral("attach-caption"));
    caption_->setAcceptRichText(false);
    caption_->setFrameShape(QFrame::NoFrame);
    caption_->setPlaceholderText(l10n.text("attachCaptionHint"));
    caption_->setFont(theme.text.inputField.withSize(16).font());
    const double line = QFontMetricsF(caption_->font()).lineSpacing();
    // The field grows from one line to four: with a line spacing of 20 it is 32 to 92 high, the 12
    // being room around the text.
    caption_->setMinimumHeight(int(std::ceil(line + 12)));
    caption_->setMaximumHeight(int(std::ceil(line * 4 + 12)));
    // Filled before textChanged is connected, so the starting caption is not written back to the
    // picks.
    caption_->setPlainText(picks_.caption());
    connect(caption_, &QTextEdit::textChanged, this, [this] {
        // syncing_ breaks the circle between field and picks. While typing stores the caption,
        // refresh() leaves the field alone; while refresh() fills the field, this handler stores
        // nothing.
        if (syncing_) return;
        syncing_ = true;
        picks_.setCaption(caption_->toPlainText());
        syncing_ = false;
    });
    auto* send = new AttachSendButton(bar);
    send->setObjectName(QStringLiteral("attach-send"));
    send->setAccessibleName(l10n.text("inputSend"));
    connect(send, &QAbstractButton::clicked, this, &GalleryPreview::sendShown);
    send_ = send;
    barRow->addWidget(caption_, 1, Qt::AlignBottom);
    barRow->addWidget(send, 0, Qt::AlignBottom);
    column->addWidget(bar);
    // The page sits outside the layout and is sized in resizeEvent(); lowering it keeps the bars
    // above it and clickable.
    page_->lower();

    hooks_.edit = [](QString, QString, EditorTab) -> QCoro::Task<std::optional<PhotoEditResult>> {
        // No photo editor in this build: as if it was left.
        co_return std::nullopt;
    };
    hooks_.video = [](QString path, QWidget* holder) -> QWidget* { return new PreviewVideo(path, holder); };
    // Connected once the widgets exist, because refresh() uses the check, the send button and the
    // caption without null checks. The two calls below fill the first page by hand.
    connect(&picks_, &AttachPicks::changed, this, &GalleryPreview::refresh);
    refresh();
    loadPicture();
}

GalleryPreview::~GalleryPreview() = default;

void GalleryPreview::setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

int GalleryPreview::sendCount() const { return std::max<int>(1, int(picks_.picked().size())); }

void GalleryPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    page_->setGeometry(rect());  // the bars lie over the page
}

void GalleryPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.viewerBackground);
}

void GalleryPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) showIndex(index_ - 1);
    else if (event->key() == Qt::Key_Right) showIndex(index_ + 1);
    else QDialog::keyPressEvent(event);
}

void GalleryPreview::showIndex(int index) {
    // Steps past either end do nothing, and neither does the index already shown, so a playing
    // video is not restarted by it.
    if (index < 0 || index >= int(items_.size()) || index == index_) return;
    index_ = index;
    refresh();
    loadPicture();
}

// Brings the bars in line with the shown item and the picks. It runs at the start, on a page turn
// and whenever the picks change, and does not touch the picture.
void GalleryPreview::refresh() {
    if (items_.empty()) return;
    const GalleryItem& item = current();
    editRow_->setVisible(!item.video);
    page_->setAccessibleName(AppLocalizations::of(this).text(item.video ? "galleryVideo" : "galleryPhoto"));
    check_->setAccessibleName(picks_.numberOf(item.id) ? QString::number(*picks_.numberOf(item.id))
                                                       : AppLocalizations::of(this).text("gallerySelect"));
    check_->update();
    send_->setCount(sendCount());
    // Text that already matches is not set again, since setPlainText() would move the cursor to
    // the start and drop the undo history.
    if (!syncing_ && caption_->toPlainText() != picks_.caption()) {
        syncing_ = true;
        caption_->setPlainText(picks_.caption());
        syncing_ = false;
    }
}

void GalleryPreview::loadPicture() {
    if (items_.empty()) return;
    // A new page: its picture, video and answers start afresh.
    ++generation_;
    pageTasks_ = std::make_unique<TaskScope>();  // the last page's work stops at its next wait
    page_->setVideo(nullptr);
    page_->setPicture(std::nullopt, false);
    // Copied, because the task below may still run after the shown item has changed.
    const GalleryItem item = current();
    page_->setPlayable(item.video);
    const auto edit = picks_.edits().find(item.id);
    const std::optional<EditedPhoto> edited =
        edit != picks_.edits().end() ? std::optional<EditedPhoto>(edit->second) : std::nullopt;
    // The lambda captures nothing and takes what it needs as parameters: a coroutine copies its
    // parameters into its frame, while captures would die with the temporary closure at the first
    // wait.
    pageTasks_->spawn([](GalleryPreview* self, CancelToken token, GalleryItem it, std::optional<EditedPhoto> copy,
                         int generation) -> QCoro::Task<> {
        std::optional<QImage> picture;
        try {
            std::optional<QByteArray> bytes;
            // An edited item is read from the editor's file, so the edit shows instead of the
            // gallery's thumbnail. A file that does not open leaves the bytes empty, and the page
            // stays blank.
            if (copy) {
                QFile file(copy->path);
                if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
            } else {
                bytes = co_await token.run(self->gallery_.thumbnail(it, kPreviewSide));
            }
            if (bytes) picture = co_await token.run(self->gallery_.decode(std::move(*bytes)));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            picture.reset();  // an empty page
        }
        // Cancelling acts at a wait, so work already past its last one is caught here by its
        // number.
        if (generation != self->generation_) co_return;
        self->page_->setPicture(std::move(picture), copy.has_value());
    }(this, pageTasks_->token(), item, edited, generation_));
}

void GalleryPreview::toggleShown() {
    if (items_.empty()) return;
    picks_.toggle(current());
}

void GalleryPreview::sendShown() {
    if (items_.empty()) return;
    AttachMedia media = picks_.media(false);
    // With nothing chosen the shown item goes alone, which is why sendCount() shows 1 then.
    if (media.items.empty()) media.items = {current()};
    // Stored before accept(), since the waiting caller reads it once the dialog closes. After
    // reject() it stays empty.
    result_ = std::move(media);
    accept();
}

void GalleryPreview::edit(EditorTab tab) {
    if (items_.empty() || current().video) return;
    // Runs in tasks_, not pageTasks_, so turning the page does not cancel an open editor.
    tasks_.spawn(editing(tab));
}

QCoro::Task<> GalleryPreview::editing(EditorTab tab) {
    // Held by value over both waits: the result belongs to the item the edit began with, whatever
    // is shown by then.
    const GalleryItem item = current();
    const std::optional<QString> file = co_await tasks_.run(gallery_.file(item));
    if (!file) co_return;  // gone: nothing to edit
    // The last part of the path: /a/b/cat.jpg gives cat.jpg.
    const QString name = QFileInfo(QUrl::fromLocalFile(*file).path()).fileName();
    const std::optional<PhotoEditResult> result = co_await tasks_.run(hooks_.edit(name, *file, tab));
    if (!result) co_return;
    // An editor that was left has returned above and changes nothing. A result with an empty photo
    // still reaches setEdit(), but does not choose the item.
    picks_.setEdit(item.id, result->photo);
    // An edited photo is always chosen.
    if (result->photo && !picks_.numberOf(item.id)) picks_.toggle(item);
    // Reloads to show the new copy, unless another item is shown by now; that page then keeps its
    // picture.
    if (current() == item) loadPicture();
}

void GalleryPreview::play() {
    if (items_.empty() || !current().video) return;
    // Runs in the page's own scope, so a page turn stops a video that is still being fetched.
    pageTasks_->spawn(playing(pageTasks_->token()));
}

QCoro::Task<> GalleryPreview::playing(CancelToken token) {
    const GalleryItem item = current();
    const int generation = generation_;
    const std::optional<QString> file = co_await token.run(gallery_.file(item));
    if (!file || generation != generation_) co_return;
    // The widget is made as a child of the page, which takes it over and hides the play button.
    page_->setVideo(hooks_.video(*file, page_));
}

QCoro::Task<std::optional<AttachMedia>> showGalleryPreview(QWidget* parent, Gallery& gallery,
                                                           const std::vector<GalleryItem>& items, int start,
                                                           AttachPicks& picks) {
    auto* preview = new GalleryPreview(gallery, items, start, picks, parent);
    if (parent) preview->setGeometry(parent->window()->geometry());
    return openAndWait(preview, [](GalleryPreview& p) { return p.result(); });
}

} // namespace tolm
