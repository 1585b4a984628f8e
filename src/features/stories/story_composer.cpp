/*
 * Takes an own story from the picked file to a finished draft. For a photo, the first show starts
 * a job that saves a frame and scales a preview of it; a video is posted from its own path.
 * Typing, the job and the audience sheet report through changed(), which updates the widgets and
 * then calls place(). Next checks the caption and the file, waits for the audience choices, posts
 * the draft and closes. The flags busy_ and asking_ keep these steps apart, and posted_ decides
 * whether the frame file outlives the composer.
 */
#include "features/stories/story_composer.h"

#include "content/message_markup.h"
#include "features/input/format_menu.h"
#include "features/stories/story_box.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_posting_metrics.h"
#include "widgets/theme/theme.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

namespace tolm {

namespace {

const StoryComposerMetrics& kComposerM = kStoryPostingMetrics.composer;

QColor overText(const Theme&) {
    return kComposerM.overText;
}

// The story as it will be posted, painted inside the box.
class Picture final : public QWidget {
public:
    Picture(const QImage* preview, const QImage* still, bool isVideo, QWidget* parent)
        : QWidget(parent), preview_(preview), still_(still), isVideo_(isVideo) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kComposerM.boxRadius, kComposerM.boxRadius);
        p.setClipPath(clip);
        p.fillRect(rect(), kComposerM.fill);
        const QImage& image = isVideo_ ? *still_ : *preview_;
        // A photo has no preview until its frame is made, and a video may come without a still;
        // then the plain fill shows.
        if (!image.isNull()) {
            // The whole image is fitted and centred, not cropped: a 540 x 960 preview in a 400 x
            // 800 box becomes 400 x 711, with about 44 free above and below.
            QSizeF fit = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            const QRectF at((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height());
            p.drawImage(at, image);
        }
        if (isVideo_) {
            const QRectF play((width() - kComposerM.playSize) / 2, (height() - kComposerM.playSize) / 2, kComposerM.playSize, kComposerM.playSize);
            p.setPen(QPen(kComposerM.overText, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(play.adjusted(2, 2, -2, -2));
            paintGlyph(p, play, Glyph::play_arrow, kComposerM.overText, kComposerM.playSize * 0.6);
        }
    }

private:
    // Pointers to the composer's own images, not copies: a new image shows at the next repaint, so
    // whoever replaces one must call update().
    const QImage* preview_;
    const QImage* still_;
    bool isVideo_;
};

// The caption bar's backing: transparent at the top, half black at the bottom.
class Bar final : public QWidget {
public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(0, 0, 0, 0));
        fill.setColorAt(1, kComposerM.veil);
        p.fillRect(rect(), fill);
        // The glass ends one padding and one control size before the right edge, which leaves the
        // lifetime button its place. With a width of 400, a padding of 8 and a control of 40 it
        // runs from 8 to 352. place() computes the caption's bounds from the same metrics, so
        // change both together.
        const QRectF field(kComposerM.barPadding, kComposerM.barPadding, width() - 2 * kComposerM.barPadding - kComposerM.controlSize,
                           height() - 2 * kComposerM.barPadding);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kComposerM.glass);
        p.drawRoundedRect(field, kComposerM.fieldRadius, kComposerM.fieldRadius);
    }
};

// The lifetime button: the hours in a small ring.
class PeriodButton final : public QToolButton {
public:
    explicit PeriodButton(QWidget* parent) : QToolButton(parent) {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring((width() - kComposerM.periodRing) / 2, (height() - kComposerM.periodRing) / 2, kComposerM.periodRing, kComposerM.periodRing);
        p.setPen(QPen(kComposerM.overText, kComposerM.periodRingWidth));
        p.drawEllipse(ring);
        QFont f = font();
        f.setPixelSize(int(kComposerM.periodText));
        f.setBold(true);
        p.setFont(f);
        // Fixed digits that agree with kPeriod, 86400 seconds or 24 hours, and with the one choice
        // in periodMenu(); all three must change together.
        p.drawText(ring, Qt::AlignCenter, QStringLiteral("24"));
    }
};

} // namespace

StoryComposerScreen::StoryComposerScreen(Uses uses, QString path, QString name, bool isVideo,
                                         std::optional<VideoInfo> video, QWidget* parent)
    : QDialog(parent), uses_(std::move(uses)), path_(std::move(path)), name_(std::move(name)), isVideo_(isVideo),
      video_(std::move(video)) {
    setObjectName(QStringLiteral("story-composer"));
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    if (isVideo_ && video_ && video_->still) still_ = QImage::fromData(*video_->still);

    picture_ = new Picture(&preview_, &still_, isVideo_, this);
    picture_->setObjectName(isVideo_ ? QStringLiteral("story-composer-video") : QStringLiteral("story-composer-photo"));

    close_ = new GlyphButton(Glyph::close, overText, this);
    close_->setObjectName(QStringLiteral("story-composer-close"));
    close_->setToolTip(l10n.text("storyComposerClose"));
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);

    bar_ = new Bar(this);
    caption_ = new QPlainTextEdit(bar_);
    caption_->setObjectName(QStringLiteral("story-caption"));
    caption_->setPlaceholderText(l10n.text("storyCaptionHint"));
    caption_->setFrameShape(QFrame::NoFrame);
    caption_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    caption_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QPalette colours = caption_->palette();
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, kComposerM.overText);
        colours.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
        caption_->setPalette(colours);
    }
    connect(caption_, &QPlainTextEdit::textChanged, this, [this] {
        const QString now = caption_->toPlainText();
        // The order matters: stylesAfterEdit takes the text before the edit and the text after it,
        // so captionText_ may move on only once the ranges are carried over.
        styles_ = stylesAfterEdit(styles_, captionText_, now);
        captionText_ = now;
        changed();
    });
    caption_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(caption_, &QPlainTextEdit::customContextMenuRequested, this, [this](QPoint at) {
        QMenu* menu = captionMenu();
        // popup() returns at once and the menu is a child of the composer, so without this each
        // opened menu would stay alive until the composer goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(caption_->viewport()->mapToGlobal(at));
    });
    counter_ = new QLabel(bar_);
    counter_->setObjectName(QStringLiteral("story-caption-left"));
    counter_->hide();
    period_ = new PeriodButton(bar_);
    period_->setObjectName(QStringLiteral("story-period"));
    period_->setAccessibleName(l10n.text("storyPeriodExplain"));
    period_->setToolTip(l10n.text("storyPeriodExplain"));
    connect(period_, &QToolButton::clicked, this, [this] {
        QMenu* menu = periodMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(period_->mapToGlobal(QPoint(-kComposerM.periodMenuLeft, -kComposerM.periodMenuUp)));
    });

    next_ = new QPushButton(l10n.text("storyNext"), this);
    next_->setObjectName(QStringLiteral("story-composer-next"));
    next_->setCursor(Qt::PointingHandCursor);
    connect(next_, &QPushButton::clicked, this, [this] { next(); });
    {
        const Theme& theme = Theme::of(parent ? parent : this);
        next_->setFont(theme.text.buttonLabel.font());
        // The first arg call fills %1 and %2 together; each later one fills the lowest number
        // left, so their order counts. A radius of half the height rounds the ends fully.
        next_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                            " padding: 0 %4px; } QPushButton:disabled { background: %5; }")
                                 .arg(theme.colors.accent.name(), theme.colors.onAccent.name())
                                 .arg(int(kComposerM.nextHeight / 2))
                                 .arg(int(kComposerM.nextHeight / 2))
                                 .arg(kComposerM.fill.name()));
    }

    failedText_ = new QLabel(l10n.text("storyFileNotOpened"), this);
    failedText_->setAlignment(Qt::AlignCenter);
    failedText_->setWordWrap(true);
    {
        QPalette colours = failedText_->palette();
        colours.setColor(QPalette::WindowText, kComposerM.overText);
        failedText_->setPalette(colours);
    }
    failedText_->hide();
    spinner_ = new BusyRing(this);
    spinner_->hide();

    if (parent && parent->window()) setGeometry(parent->window()->geometry());
    else resize(540, 960);
    changed();
}

// goNext() sets posted_ before it hands the draft over, so a frame given to the uploads stays on
// disk, while closing without posting drops it. A video never fills frame_, so the picked file is
// not touched here.
StoryComposerScreen::~StoryComposerScreen() {
    // A frame made for nothing goes with the composer.
    if (frame_ && !posted_) dropStoryFrame(*frame_, uses_.framesFolder);
}

QMenu* StoryComposerScreen::periodMenu() {
    const auto l10n = AppLocalizations::of(this);
    auto* menu = new QMenu(this);
    QAction* explain = menu->addAction(l10n.text("storyPeriodExplain"));
    explain->setEnabled(false);
    // Every story lives 24 hours: the one choice is already taken.
    QAction* day = menu->addAction(l10n.storyPeriodHours(24));
    day->setObjectName(QStringLiteral("story-period-24"));
    day->setCheckable(true);
    day->setChecked(true);
    return menu;
}

QMenu* StoryComposerScreen::captionMenu() {
    QMenu* menu = caption_->createStandardContextMenu();
    // setParent without flags would clear the popup window type and turn the menu into a plain
    // child widget, so its flags are passed along.
    menu->setParent(this, menu->windowFlags());
    menu->setObjectName(QStringLiteral("story-caption-menu"));
    const auto l10n = AppLocalizations::of(this);
    const QTextCursor cursor = caption_->textCursor();
    // The anchor lies after the position when the selection was made backwards. The range is
    // stored in the actions, so a choice formats what was selected when the menu was built.
    const int from = std::min(cursor.anchor(), cursor.position());
    const int to = std::max(cursor.anchor(), cursor.position());
    QList<QAction*> format;
    for (const FormatMenuItem& item : formatMenuItems(cursor.anchor(), cursor.position())) {
        if (item.format == FormatKey::link) continue;
        auto* action = new QAction(l10n.text(item.label), menu);
        action->setObjectName(QLatin1String(item.key));
        connect(action, &QAction::triggered, this, [this, from, to, f = item.format] { applyFormat(f, from, to); });
        format << action;
    }
    addFormatEntries(*menu, format);
    return menu;
}

// Ignores a range that is empty, reversed or outside the current text: with 5 units, [2, 5) is
// taken, while [2, 6) and [3, 3) are not. Only styles_ changes; the text stays, so textChanged
// does not run.
void StoryComposerScreen::applyFormat(FormatKey format, int from, int to) {
    const int length = textOffset(captionText_.size());
    if (format == FormatKey::link || from < 0 || to > length || from >= to) return;
    styles_ = formatMenuStyles(styles_, length, from, to, format);
}

void StoryComposerScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget() && parentWidget()->window()) setGeometry(parentWidget()->window()->geometry());
    // The frame is made once the composer is on screen.
    if (!isVideo_ && !framed_) {
        // Set before the timer fires, so a second show asks for no second frame. With the composer
        // as its context, the timer's call is dropped if the composer goes first.
        framed_ = true;
        QTimer::singleShot(0, this, [this] { tasks_.spawn(makeFrame()); });
    }
}

// Makes the photo's frame in a worker job and shows the outcome. No frame and an exception end
// alike: failed_ is set, and frame_ and preview_ stay as they were.
QCoro::Task<void> StoryComposerScreen::makeFrame() {
    busy_ = true;
    failed_ = false;
    changed();
    if (!frames_) frames_ = std::make_unique<Worker>(QStringLiteral("story-frame"));
    const QString name = name_;
    const QString path = path_;
    const QString folder = uses_.framesFolder;
    auto job = frames_->run([name, path, folder]() -> Made {
        Made made;
        try {
            made.frame = storyFrameOf(name, path, folder);
            if (made.frame) {
                // The preview is half the frame each way, 540 x 960 for 1080 x 1920, and is scaled
                // inside the job to keep that work out of painting.
                QImage full(made.frame->path);
                made.preview = full.scaled(full.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
        } catch (const std::exception&) {
            made.threw = true;
        }
        return made;
    });
    Made made = co_await tasks_.run(std::move(job));
    if (made.frame) {
        // An edit's earlier frame is not posted.
        if (frame_) dropStoryFrame(*frame_, uses_.framesFolder);
        // The earlier file has to be dropped before this line, since replacing frame_ loses its
        // path.
        frame_ = std::move(made.frame);
        preview_ = std::move(made.preview);
    } else {
        failed_ = true;
    }
    busy_ = false;
    changed();
    update();
    picture_->update();
    if (onFrame) onFrame();
}

int StoryComposerScreen::captionLength() const {
    return int(trimmedText(caption_->toPlainText()).size());
}

bool StoryComposerScreen::tooLong() const {
    return captionLength() > kComposerM.captionMax;
}

// A video needs no frame and can go at once. A caption that is too long does not disable the
// button: goNext() answers the click with a snack instead.
bool StoryComposerScreen::canGoNext() const {
    return (isVideo_ || frame_.has_value()) && !busy_ && !asking_;
}

// Brings the widgets in line with the flags and the text, so call it after changing either.
// place() comes last because the counter's visibility decides the width left for the caption.
void StoryComposerScreen::changed() {
    const int length = captionLength();
    counter_->setVisible(length > kComposerM.counterFrom);
    // Falls below zero past the limit: with 200 allowed, 203 units show -3.
    counter_->setText(QString::number(kComposerM.captionMax - length));
    QPalette colours = counter_->palette();
    colours.setColor(QPalette::WindowText, length > kComposerM.captionMax ? kComposerM.tooLong : kComposerM.overText);
    counter_->setPalette(colours);
    next_->setEnabled(canGoNext());
    failedText_->setVisible(failed_);
    spinner_->setVisible(busy_);
    place();
}

void StoryComposerScreen::next() {
    if (asking_) return;
    tasks_.spawn(goNext());
}

QCoro::Task<void> StoryComposerScreen::goNext() {
    if (tooLong()) {
        SnackHost::of(this)->replace(AppLocalizations::of(this).text("storyCaptionTooLong"),
                                     QStringLiteral("story-caption-long"));
        co_return;
    }
    const std::optional<QString> file = isVideo_ ? std::optional<QString>(path_)
                                                 : (frame_ ? std::optional<QString>(frame_->path) : std::nullopt);
    if (!file || busy_) co_return;
    caption_->clearFocus();
    if (!uses_.askAudience) co_return;
    const StoryChoices start = uses_.remembered ? uses_.remembered() : StoryChoices{};
    // Set before the wait, so that next() opens no second sheet over this one; changed() then
    // turns the button off.
    asking_ = true;
    changed();
    auto asking = uses_.askAudience(this, start);
    const std::optional<StoryChoices> choices = co_await tasks_.run(std::move(asking));
    // Cleared before the choices are looked at, so a dismissed sheet also leaves Next usable
    // again.
    asking_ = false;
    changed();
    // A dismissed sheet keeps the composer as it was.
    if (!choices) co_return;
    if (uses_.remember) uses_.remember(*choices);
    StoryDraft draft;
    draft.path = *file;
    draft.name = isVideo_ ? name_ : QStringLiteral("story.jpg");
    draft.isVideo = isVideo_;
    if (isVideo_) {
        draft.width = video_ ? video_->width : 0;
        draft.height = video_ ? video_->height : 0;
        if (video_ && video_->duration.count() > 0) draft.duration = video_->duration;
    } else {
        draft.width = frame_->width;
        draft.height = frame_->height;
    }
    // The caption with its formatting, trimmed; no mentions or custom emoji.
    const QString text = caption_->toPlainText();
    // styles_ counts in the untrimmed text, so its ranges pass through stylesOfTrimmed to match
    // the trimmed text given beside them. Both must start from the same text.
    const MessageMarkup markup = messageMarkup(trimmedText(text), {}, false, {}, stylesOfTrimmed(text, styles_));
    draft.caption = markup.plain;
    draft.captionHtml = markup.html;
    draft.privacy = choices->privacy;
    draft.pinned = choices->pinned;
    draft.noForwards = choices->noForwards;
    draft.period = kPeriod;
    // Set before post and accept: from here the frame file is the uploads' to use, and the
    // destructor must no longer drop it.
    posted_ = true;
    if (uses_.post) uses_.post(std::move(draft));
    accept();
}

QRectF StoryComposerScreen::box() const {
    return StoryBox::of(QSizeF(size())).rect;
}

void StoryComposerScreen::place() {
    const QRectF b = box();
    const StoryBox sb = StoryBox::of(QSizeF(size()));
    picture_->setGeometry(b.toRect());
    close_->setGeometry(int(b.left() + kComposerM.controlInset), int(b.top() + kComposerM.controlInset), int(kComposerM.controlSize),
                        int(kComposerM.controlSize));
    const QFontMetrics fm(caption_->font());
    // A plain text edit's document gives its height in lines, not pixels. The field grows from one
    // line up to captionLines and scrolls beyond that.
    const int lines = std::clamp(int(caption_->document()->size().height()), 1, kComposerM.captionLines);
    const int fieldHeight = fm.lineSpacing() * lines + int(kComposerM.barPadding * 2);
    const int barHeight = fieldHeight + int(kComposerM.barPadding * 2);
    bar_->setGeometry(int(b.left()), int(b.bottom()) - barHeight, int(b.width()), barHeight);
    // Room for a minus sign and three digits, taken only while the counter shows; otherwise the
    // caption gets that width.
    const int counterWidth = counter_->isVisible() ? fm.horizontalAdvance(QStringLiteral("-000")) : 0;
    caption_->setGeometry(int(kComposerM.barPadding * 2), int(kComposerM.barPadding),
                          bar_->width() - int(kComposerM.barPadding * 4 + kComposerM.controlSize) - counterWidth, fieldHeight);
    counter_->setGeometry(caption_->geometry().right() + 1, int(kComposerM.barPadding), counterWidth, fieldHeight);
    period_->setGeometry(bar_->width() - int(kComposerM.controlSize + kComposerM.barPadding / 2), (barHeight - int(kComposerM.controlSize)) / 2,
                         int(kComposerM.controlSize), int(kComposerM.controlSize));
    const QSize nextHint = next_->sizeHint();
    const int nextWidth = std::max(nextHint.width(), int(kComposerM.nextHeight * 2));
    // When sb.bar is set, Next goes below the box. Otherwise it sits inside, above the caption
    // bar, and a growing caption pushes it up: with a bottom of 960, nextAbove 12, a height of 44
    // and a caption bar of 80, it spans 824 to 868 and the bar starts at 880.
    const int nextTop = sb.bar ? int(b.bottom() + kComposerM.nextBelow) : int(b.bottom() - kComposerM.nextAbove - kComposerM.nextHeight) - barHeight;
    next_->setGeometry(int(b.right() - kComposerM.nextInset) - nextWidth, nextTop, nextWidth, int(kComposerM.nextHeight));
    failedText_->setGeometry(b.toRect().adjusted(24, 0, -24, 0));
    const QSize ring = spinner_->sizeHint();
    spinner_->setGeometry(int(b.center().x()) - ring.width() / 2, int(b.center().y()) - ring.height() / 2, ring.width(),
                          ring.height());
    // failedText_ spans most of the box and was made after next_, so it would otherwise lie over
    // the button when that sits inside the box.
    next_->raise();
}

void StoryComposerScreen::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    place();
}

// This colour surrounds the box and also shows at its corners, where the picture is clipped round.
void StoryComposerScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kComposerM.screen);
}

} // namespace tolm
