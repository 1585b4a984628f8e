/*
 * Builds a modal box where chosen files wait until they are sent, and returns the user's choice.
 * The file list is the shared state: adding, editing or ticking the documents checkbox ends in one
 * rebuild step, which renews the title, the rows, the checkboxes and the height. A rebuild also
 * starts a background decode for pictures with no preview yet, and a finished decode stores its
 * image by path and rebuilds again. The rows hold no file data, only an index into the box's list,
 * so a change to the list must be followed by a rebuild. The answer stays empty unless the user
 * sends.
 */
#include "features/input/send_files_box.h"

#include "base/worker.h"
#include "data/media_still.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

// Judged by the name alone, without opening the file. An unknown type becomes an empty string and
// so counts as no image. A GIF is neither image nor video here, so it gets a file row and the
// plain file title.
bool DesktopFile::isImage() const {
    const QString type = mimeOfName(name).value_or(QString());
    return type.startsWith(QLatin1String("image/")) && type != QLatin1String("image/gif");
}

bool DesktopFile::isVideo() const { return mimeOfName(name).value_or(QString()).startsWith(QLatin1String("video/")); }

// A missing file still gives an entry, with its name but no size. The size also takes part in the
// equality by which edit() finds an entry again.
DesktopFile DesktopFile::of(const QString& path) {
    const QFileInfo info(path);
    DesktopFile f{path, info.fileName(), std::nullopt};
    if (info.exists()) f.size = info.size();
    return f;
}

QString sendFilesTitle(const AppLocalizations& l10n, const std::vector<DesktopFile>& files, bool asDocuments) {
    if (files.size() == 1) {
        const DesktopFile& f = files.front();
        if (!asDocuments && f.isImage()) return l10n.text("sendFilesOneImage");
        if (!asDocuments && f.isVideo()) return l10n.text("sendFilesOneVideo");
        return l10n.text("sendFilesOneFile");
    }
    const auto n = std::int64_t(files.size());
    // The picture wording needs images throughout: three photos count as images, but two photos
    // and a video count as files. A ticked documents checkbox leads to the file wording in either
    // case.
    const bool images = std::all_of(files.begin(), files.end(), [](const DesktopFile& f) { return f.isImage(); });
    if (!asDocuments && images) return l10n.plural("sendFilesImagesSelected", n);
    return l10n.plural("sendFilesFilesSelected", n);
}

namespace {

constexpr int kFileDisc = kComposerMetrics.sendFiles.fileRowHeight;

// The preview of a picture at a decode width, off the UI thread; a null
// image when the file cannot be read.
QImage decodedPreview(const QString& path, int width) {
    QImageReader reader(path);
    // Applies the orientation stored in the picture. The reader scales before it turns, so the
    // width limit below holds for the picture as stored: a 4000×3000 photo with a quarter turn
    // comes out 480×640.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling inside the reader avoids holding the full picture in memory, and smaller pictures
    // are not enlarged. At width 640, 4000×3000 becomes 640×480. A 10000×10 strip would get height
    // 0 by rounding down, hence the minimum of 1.
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, int(double(size.height()) * width / size.width()))));
    QImage image = reader.read();
    return image;
}

// One file of the box: a picture preview, or a disc with the file's icon,
// its name and size.
class FileRow final : public QWidget {
public:
    // The row's height and its pencil are settled here and do not change later, so a new preview
    // state or editor reaches the list only through new rows from rebuild().
    FileRow(SendFilesBox& box, std::size_t index, QWidget* parent)
        : QWidget(parent), box_(box), index_(index) {
        setObjectName(QStringLiteral("send-files-row"));
        setProperty("index", int(index));
        const bool preview = box_.showsPreview(index_);
        const auto image = preview ? box_.preview(box_.files()[index_].path) : std::nullopt;
        // A preview has three states: no value while the decode is pending, a null image when the
        // file could not be read, and a picture. A pending one already takes the full preview
        // height, so the list does not jump when the picture arrives.
        const bool unreadable = preview && image && image->isNull();
        setScaledFixedHeight(this, preview ? (unreadable ? kComposerMetrics.sendFiles.unreadableHeight : kComposerMetrics.sendFiles.previewHeight) : kFileDisc);
        if (preview && box_.canEdit()) {
            edit_ = new GlyphButton(Glyph::edit, [](const Theme& theme) { return theme.colors.onMediaOverlay; }, this, 18);
            // The pencil stays seen over a light picture.
            edit_->setDisk([](const Theme& theme) { return theme.colors.mediaOverlay; });
            edit_->setObjectName(QStringLiteral("send-files-edit"));
            edit_->setToolTip(AppLocalizations::of(this).text("sendFilesEdit"));
            edit_->setProperty("index", int(index));
            edit_->setFixedSize(scaledPixels(this, 30), scaledPixels(this, 30));
            QObject::connect(edit_, &QAbstractButton::clicked, this, [this] { box_.edit(index_); });
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (edit_) edit_->move(width() - edit_->width() - scaledPixels(this, 6), scaledPixels(this, 6));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        const DesktopFile& f = box_.files()[index_];
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r = rect();
        const double k = theme.metrics.scale;  // the row's measures are app pixels
        if (box_.showsPreview(index_)) {
            const auto image = box_.preview(f.path);
            if (image && image->isNull()) return;  // unreadable: an empty space
            QPainterPath clip;
            clip.addRoundedRect(r, 6 * k, 6 * k);
            p.setClipPath(clip);
            // Still decoding: a plain fill holds the place until the finished decode rebuilds the
            // rows.
            if (!image) {
                p.fillRect(r, theme.colors.rowHover);
                return;
            }
            // Cover the frame, cut evenly at both sides.
            const QSizeF src = image->size();
            // The larger ratio makes the picture fill the frame in both directions. For a 640×480
            // picture in a 300×200 frame the ratios are 0.469 and 0.417; 0.469 wins, the cut is
            // 640×426.7, and it starts 26.7 below the picture's top.
            const double scale = std::max(r.width() / src.width(), r.height() / src.height());
            const QSizeF cut(r.width() / scale, r.height() / scale);
            const QRectF from((src.width() - cut.width()) / 2, (src.height() - cut.height()) / 2, cut.width(),
                              cut.height());
            p.drawImage(r, *image, from);
            return;
        }
        const QRectF disc(0, 0, kFileDisc * k, kFileDisc * k);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.accent);
        p.drawEllipse(disc);
        paintGlyph(p, disc, f.isVideo() ? Glyph::videocam : Glyph::insert_drive_file, theme.colors.onAccent, 24 * k);
        const double left = (kFileDisc + 12) * k;
        const double width = std::max(0.0, r.width() - left);
        const TextStyle& nameStyle = theme.text.bubbleFileName;
        p.setFont(nameStyle.font());
        p.setPen(theme.colors.dialogText);
        const bool sized = f.size.has_value();
        // With a size, the name takes the band from 2 to 22 and the size the one from 24 to 42.
        // Without one, the name is centred on the height of the disc.
        const QRectF nameBox(left, (sized ? 2 : 0) * k, width, (sized ? 20 : kFileDisc) * k);
        p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(f.name, Qt::ElideRight, int(width)));
        if (sized) {
            p.setFont(theme.text.bubbleInfo.font());
            p.setPen(theme.colors.textSecondary);
            const bool russian = AppLocalizations::of(this).isRussian();
            p.drawText(QRectF(left, 24 * k, width, 18 * k), Qt::AlignLeft | Qt::AlignVCenter,
                       formatFileSize(*f.size, russian));
        }
    }

private:
    SendFilesBox& box_;
    std::size_t index_;
    GlyphButton* edit_ = nullptr;
};

// Copies the colours and the font into the checkbox, so it must be called again when the theme's
// values change, as changeEvent() does.
void paintCheckPalette(QCheckBox* box, const Theme& theme) {
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, theme.colors.dialogText);
    p.setColor(QPalette::Base, theme.colors.sheetBackground);
    p.setColor(QPalette::Text, theme.colors.dialogText);
    p.setColor(QPalette::Highlight, theme.colors.accent);
    box->setPalette(p);
    box->setFont(theme.text.dialogBody.font());
}

} // namespace

SendFilesBox::SendFilesBox(std::vector<DesktopFile> files, bool asDocuments, QString caption, PickFiles pick,
                           QWidget* parent)
    : ThemedDialog(parent), files_(std::move(files)), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("send-files-box"));
    // A dialog is a window of its own, and Qt does not pass a parent's locale on to windows, so it
    // is copied before the texts are looked up.
    if (parent) setLocale(parent->locale());
    titleLabel()->setObjectName(QStringLiteral("send-files-title"));
    setScaledFixedWidth(this, kComposerMetrics.sendFiles.width);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(parent ? parent : this);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    setScaledSpacing(body, column, 10);
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("send-files-rows"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget;
    rows_->setAutoFillBackground(false);
    rowsColumn_ = new QVBoxLayout(rows_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    setScaledSpacing(body, rowsColumn_, kComposerMetrics.sendFiles.rowGap);
    scroll->setWidget(rows_);
    scroller_ = scroll;
    column->addWidget(scroll);

    grouped_ = new QCheckBox(l10n.text("sendFilesGroup"), body);
    grouped_->setObjectName(QStringLiteral("send-files-grouped"));
    grouped_->setChecked(true);
    paintCheckPalette(grouped_, theme);
    column->addWidget(grouped_);
    asDocuments_ = new QCheckBox(body);
    asDocuments_->setObjectName(QStringLiteral("send-files-as-documents"));
    asDocuments_->setChecked(asDocuments);
    paintCheckPalette(asDocuments_, theme);
    // Connected only after the initial state is set; otherwise a box opened with documents ticked
    // would run rebuild() while half of its widgets are still missing.
    connect(asDocuments_, &QCheckBox::toggled, this, [this] { rebuild(); });
    column->addWidget(asDocuments_);

    caption_ = new QPlainTextEdit(body);
    caption_->setObjectName(QStringLiteral("send-files-caption"));
    caption_->setPlaceholderText(l10n.text("sendFilesCaption"));
    caption_->setPlainText(caption);
    caption_->moveCursor(QTextCursor::End);
    caption_->setFrameShape(QFrame::NoFrame);
    caption_->setFont(theme.text.inputField.font());
    {
        QPalette p = caption_->palette();
        p.setColor(QPalette::Base, theme.colors.inputBar);
        p.setColor(QPalette::Text, theme.colors.inputText);
        p.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
        caption_->setPalette(p);
    }
    connect(caption_->document(), &QTextDocument::contentsChanged, this, [this] { fitCaption(); });
    fitCaption();
    caption_->installEventFilter(this);
    column->addWidget(caption_);
    setContent(body);

    auto* addButton = new DialogButton(l10n.text("sendFilesAdd"));
    addButton->setObjectName(QStringLiteral("send-files-add"));
    connect(addButton, &QPushButton::clicked, this, &SendFilesBox::add);
    // Without a picker there is nothing to add from, and add() returns at once as well.
    addButton->setVisible(bool(pick_));
    addAction(addButton);
    // Add stands at the left, apart from Cancel and Send.
    for (QHBoxLayout* row : findChildren<QHBoxLayout*>()) {
        if (row->indexOf(addButton) < 0) continue;
        row->removeWidget(addButton);
        row->insertWidget(0, addButton);
    }
    auto* cancel = new DialogButton(l10n.text("dialogCancel"));
    cancel->setObjectName(QStringLiteral("send-files-cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    addAction(cancel);
    auto* sendButton = new DialogButton(l10n.text("sendFilesSend"));
    sendButton->setObjectName(QStringLiteral("send-files-send"));
    connect(sendButton, &QPushButton::clicked, this, &SendFilesBox::send);
    addAction(sendButton);

    // Must come after both checkboxes and the list exist, since rebuild() reads and changes them
    // all.
    rebuild();
    caption_->setFocus();
}

// The running coroutines hold a bare pointer to the box, so they are cancelled while its members
// still exist.
SendFilesBox::~SendFilesBox() {
    // Decodes still running finish on the worker; their answers find no box.
    tasks_.cancel();
    worker_.reset();
}

void SendFilesBox::fitCaption() {
    // One line to five, as the caption grows.
    const int line = QFontMetrics(caption_->font()).lineSpacing();
    // A plain text edit's document reports its height in lines, not pixels. An empty caption
    // counts as 1; seven lines are held at 5 and the rest scrolls.
    const int lines = std::clamp(int(caption_->document()->size().height()), 1, 5);
    caption_->setFixedHeight(lines * line + scaledPixels(this, 12));
}

void SendFilesBox::changeEvent(QEvent* event) {
    ThemedDialog::changeEvent(event);
    // A style change comes with a new interface scale: fonts, the caption and
    // the list's height at it.
    if (event->type() != QEvent::StyleChange || !caption_) return;
    const Theme& theme = Theme::of(this);
    paintCheckPalette(grouped_, theme);
    paintCheckPalette(asDocuments_, theme);
    caption_->setFont(theme.text.inputField.font());
    fitCaption();
    rebuild();
}

// The one test behind a row's height, its painting, its pencil and the decoding, so these agree.
// An index past the end gives false.
bool SendFilesBox::showsPreview(std::size_t i) const {
    return i < files_.size() && files_[i].isImage() && !asDocuments_->isChecked();
}

std::optional<QImage> SendFilesBox::preview(const QString& path) const {
    const auto it = previews_.find(path);
    if (it == previews_.end()) return std::nullopt;
    return it->second;
}

void SendFilesBox::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool documents = asDocuments_->isChecked();
    setTitle(sendFilesTitle(l10n, files_, documents));
    while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
        // The stretch at the end of the column has no widget; widget() is null there and the
        // delete does nothing.
        delete item->widget();
        delete item;
    }
    int height = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        auto* row = new FileRow(*this, i, rows_);
        rowsColumn_->addWidget(row);
        // Counts a gap after the last row too: three rows of 40 with gaps of 8 give 144.
        height += row->height() + rowsColumn_->spacing();
    }
    rowsColumn_->addStretch(1);
    rowsHeight_ = height;
    // Hiding a checkbox keeps its tick, and send() reads it all the same: a single file goes out
    // with group set, because that box starts ticked.
    grouped_->setVisible(files_.size() >= 2);
    const bool media = std::any_of(files_.begin(), files_.end(),
                                   [](const DesktopFile& f) { return f.isImage() || f.isVideo(); });
    asDocuments_->setVisible(media);
    asDocuments_->setText(l10n.text(files_.size() == 1 ? "sendFilesAsDocument" : "sendFilesAsDocuments"));
    fitToWindow();
    decodePreviews();
}

void SendFilesBox::fitToWindow() {
    // The body's measure is cached by the box's layout: told anew at each step.
    auto setList = [this](int height) {
        scroller_->setFixedHeight(height);
        scroller_->parentWidget()->updateGeometry();
        adjustSize();
    };
    int list = std::min(rowsHeight_, scaledPixels(this, kComposerMetrics.sendFiles.rowsMaxHeight));
    setList(list);
    // Never taller than the window less 20, as the forward box: the file list
    // gives up the room and scrolls, down to one file row.
    QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
    if (!top || top == this) return;
    // Measured after the first setList(), so the hint already includes the capped list.
    const int over = sizeHint().height() - (top->height() - 20);
    if (over <= 0) return;
    // With a window of 500 and a box of 560, over is 80 and a list of 300 shrinks to 220. The
    // floor is one file row, or the list's own height if that is less, so the list never grows
    // here.
    list = std::max(std::min(list, scaledPixels(this, kComposerMetrics.sendFiles.fileRowHeight)), list - over);
    setList(list);
}

void SendFilesBox::showEvent(QShowEvent* event) {
    ThemedDialog::showEvent(event);
    // The window it opens over sets the room it has.
    fitToWindow();
}

void SendFilesBox::decodePreviews() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (!showsPreview(i)) continue;
        const QString path = files_[i].path;
        // An unreadable file has an entry too, a null image, so it is not tried again. This check
        // also ends the cycle of decode, rebuild and decode.
        if (previews_.count(path) || decoding_.count(path)) continue;
        if (!worker_) worker_ = std::make_unique<Worker>(QStringLiteral("send-files"));
        decoding_[path] = true;
        // The box and the path are passed as parameters, not captured: parameters live in the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        tasks_.spawn([](SendFilesBox* self, QString file) -> QCoro::Task<> {
            auto job = self->worker_->run([file] { return decodedPreview(file, kPreviewDecodeWidth); });
            QImage image = co_await self->tasks_.run(std::move(job));
            self->decoding_.erase(file);
            // Stored before rebuild(), which looks for missing previews again and would otherwise
            // queue this path a second time.
            self->previews_[file] = std::move(image);
            self->rebuild();
        }(this, path));
    }
}

void SendFilesBox::waitForDecodes() {
    if (worker_) worker_->drain();
}

void SendFilesBox::add() {
    if (!pick_) return;
    tasks_.spawn([](SendFilesBox* self) -> QCoro::Task<> {
        auto picking = self->pick_();
        const QStringList paths = co_await self->tasks_.run(std::move(picking));
        // No paths means the picker was dismissed; a hidden box was closed while the picker was
        // open.
        if (paths.isEmpty() || !self->isVisible()) co_return;
        // Duplicates are kept: a path added twice gives two rows that share one preview.
        for (const QString& path : paths) self->files_.push_back(DesktopFile::of(path));
        self->rebuild();
    }(this));
}

void SendFilesBox::send() {
    // Filled before accept(), because the result is read once the box has closed.
    result_ = SendFilesChoice{files_, grouped_->isChecked(), asDocuments_->isChecked(),
                              caption_->toPlainText().trimmed()};
    accept();
}

bool SendFilesBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == caption_ && event->type() == QEvent::KeyPress) {
        // Enter sends; Shift+Enter breaks the line.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            // Swallows the key, so no line break enters the caption before it is read.
            return true;
        }
    }
    return ThemedDialog::eventFilter(watched, event);
}

void SendFilesBox::setEditor(PhotoEditorOpener editor) {
    editor_ = std::move(editor);
    // Rows made before the editor was set have no pencil, so they are made anew.
    rebuild();
}

void SendFilesBox::edit(std::size_t i) {
    if (!editor_ || i >= files_.size()) return;
    tasks_.spawn([](SendFilesBox* self, DesktopFile file) -> QCoro::Task<> {
        PhotoEditorRequest request;
        request.name = file.name;
        request.path = file.path;
        auto editing = self->editor_(QPointer<QWidget>(self), request);
        const std::optional<PhotoEditResult> result = co_await self->tasks_.run(std::move(editing));
        // A set result_ means the files were already sent, so a late edit is dropped.
        if (!result || !result->photo || self->result_) co_return;
        // The same entry, if it is still there: the edited photo takes its place.
        const auto at = std::find(self->files_.begin(), self->files_.end(), file);
        if (at == self->files_.end()) co_return;
        *at = DesktopFile{result->photo->path, result->photo->name, std::nullopt};
        // The new entry has no size, so as a document its row shows only the name. A path not seen
        // before gets its own decode.
        self->rebuild();
    }(this, files_[i]));
}

QCoro::Task<std::optional<SendFilesChoice>> showSendFilesBox(QWidget* parent, std::vector<DesktopFile> files,
                                                             bool asDocuments, QString caption,
                                                             SendFilesBox::PickFiles pick, PhotoEditorOpener editor) {
    auto* box = new SendFilesBox(std::move(files), asDocuments, std::move(caption), std::move(pick), parent);
    box->setEditor(std::move(editor));
    // Only send() sets the result, so cancelling gives none.
    co_return co_await openAndWait(box, [](SendFilesBox& b) { return b.result(); });
}

} // namespace tolm
