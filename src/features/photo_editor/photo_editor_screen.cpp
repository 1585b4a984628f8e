/*
 * Runs the photo editor page, from decoding the picture to closing with an answer. One PhotoEdit
 * value holds the crop, strokes and texts; the controls and the canvas alter it through the
 * screen's methods, and refresh() then pushes the state back into the widgets. Strokes and texts
 * go through change(), which snapshots the old edit for undo, while the crop goes through
 * setCrop() and leaves no snapshot. Dialogs and the save run as coroutines in one task scope, so
 * state must be looked up again after each wait. The answer is stored in result_ before the page
 * closes, because the opener reads it from there.
 */
#include "features/photo_editor/photo_editor_screen.h"

#include "data/photo/photo_render.h"
#include "features/photo_editor/photo_editor_canvas.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/photo_editor_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

// A colour of the row: a disc with a white ring, thicker for the colour in use.
class PhotoSwatch final : public QAbstractButton {
public:
    // The swatch holds no "selected" state of its own: a click hands its colour to the screen, and
    // painting asks the screen which colour is in use.
    PhotoSwatch(int index, QColor color, PhotoEditorScreen* screen, QWidget* parent)
        : QAbstractButton(parent), color_(color), screen_(screen) {
        setObjectName(QStringLiteral("editor-color-%1").arg(index));
        const auto& m = photoEditorMetrics();
        // The margin is added on both sides, so the clickable square is larger than the disc
        // painted inside it.
        setFixedSize(int(m.swatch + 2 * m.swatchMargin), int(m.swatch + 2 * m.swatchMargin));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { screen_->pickColor(color_); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& m = photoEditorMetrics();
        // Compared at paint time, so repainting the row is enough to move the thick ring after a
        // colour change.
        const double ring = screen_->color() == color_ ? 3 : 1;
        const QRectF disc(m.swatchMargin, m.swatchMargin, m.swatch, m.swatch);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, ring));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its outline, so half its width would fall outside the disc. A ring
        // of 3 is inset by 1.5 on each side, which puts its outer edge exactly on the disc's edge.
        painter.drawEllipse(disc.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }

private:
    QColor color_;
    PhotoEditorScreen* screen_;
};

// The aspect-ratio sheet: the eight shapes; the answer is the row chosen.
class PhotoShapeSheet final : public QDialog {
public:
    // The landscape flag must follow the same width-over-height rule as CropShape::ratioFor, or a
    // row's title would name a different ratio from the one applied.
    PhotoShapeSheet(bool landscape, QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("editor-shapes"));
        const AppLocalizations l10n = AppLocalizations::of(this);
        auto* column = new QVBoxLayout(this);
        const auto& shapes = cropShapes();
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const CropShape& s = shapes[i];
            QString title;
            // Tested before the square case because the native entry also carries 1 and 1 and
            // would otherwise be titled as a square.
            if (s.native) {
                title = l10n.text("photoEditOriginal");
            } else if (s.a == s.b) {
                title = l10n.text("photoEditSquare");
            } else {
                // The entry 2, 3 reads "3:2" on a landscape picture and "2:3" on a portrait one.
                title = landscape ? QStringLiteral("%1:%2").arg(s.b).arg(s.a) : QStringLiteral("%1:%2").arg(s.a).arg(s.b);
            }
            auto* row = new PhotoTextButton(QStringLiteral("editor-shape-%1").arg(i), title, false, this);
            // The index is captured by value since the loop variable is gone by the time of the
            // click. The choice is stored before accept() ends the dialog, so it is there when the
            // answer is read.
            connect(row, &QAbstractButton::clicked, this, [this, i] {
                chosen_ = int(i);
                accept();
            });
            column->addWidget(row);
        }
    }
    // Empty when the sheet was closed without choosing a row; the caller then leaves the crop
    // alone.
    std::optional<int> chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::of(this).colors.viewerBackground);
    }

private:
    std::optional<int> chosen_;
};

// The text entry over a veil: a centred field and Done.
class PhotoTextEntry final : public QDialog {
public:
    // Covers the parent's whole window with the veil. Only Done writes the answer, so closing any
    // other way leaves it unset. That differs from an empty string, which is Done pressed on an
    // empty field and deletes the text being edited.
    PhotoTextEntry(const QString& text, QColor color, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("editor-text-entry"));
        // Lets the page show through wherever the painted veil is not opaque.
        setAttribute(Qt::WA_TranslucentBackground);
        if (parent) setGeometry(parent->window()->geometry());
        const AppLocalizations l10n = AppLocalizations::of(this);
        const Theme& theme = Theme::of(this);
        auto* column = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addStretch(1);
        auto* done = new PhotoTextButton(QStringLiteral("editor-text-done"), l10n.text("photoEditDone"), false, this);
        top->addWidget(done);
        column->addLayout(top);
        column->addStretch(1);
        field_ = new QPlainTextEdit(this);
        field_->setObjectName(QStringLiteral("editor-text-field"));
        field_->setPlainText(text);
        field_->setPlaceholderText(l10n.text("photoEditTextHint"));
        field_->setFrameShape(QFrame::NoFrame);
        QFont font = theme.text.headerTitle.font();
        font.setPixelSize(28);
        font.setWeight(QFont::Bold);
        field_->setFont(font);
        QPalette palette = field_->palette();
        // The field paints no background of its own, so the veil continues behind the words.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, color);
        QColor hint = theme.colors.onMediaOverlay;
        hint.setAlphaF(0.5f);
        palette.setColor(QPalette::PlaceholderText, hint);
        field_->setPalette(palette);
        field_->setFixedHeight(160);
        column->addWidget(field_);
        column->addStretch(1);
        column->setContentsMargins(24, 8, 24, 8);
        connect(done, &QAbstractButton::clicked, this, [this] {
            // A pasted book is cut to what one placed text may hold.
            text_ = boundedPaintText(field_->toPlainText());
            accept();
        });
        field_->setFocus();
    }
    std::optional<QString> text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), photoEditorMetrics().cropVeil);
    }

private:
    QPlainTextEdit* field_;
    std::optional<QString> text_;
};

// The button is both sender and context of the connection, so the action lives exactly as long as
// the button. The actions used here capture the screen, which is an ancestor of these buttons.
PhotoIconButton* photoButton(QWidget* parent, const char* key, Glyph glyph, const QString& label,
                             std::function<void()> action) {
    auto* button = new PhotoIconButton(QString::fromLatin1(key), glyph, label, parent);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

} // namespace

// Gives width over height. A shape is stored with its short side first and turned to match the
// picture: 2, 3 on 4000 x 3000 gives 3/2 = 1.5, on 3000 x 4000 gives 2/3. Equal sides count as
// portrait. The cast to double comes before the division, as the integers 2 / 3 would give 0. The
// native shape needs a height above zero.
double CropShape::ratioFor(QSizeF size) const {
    if (native) return size.width() / size.height();
    return size.width() > size.height() ? double(b) / a : double(a) / b;
}

// The position in this list is the row number in the sheet, its element key and the index the
// sheet answers with, so reordering it changes the keys too. It is built once, and the returned
// reference stays valid.
const std::vector<CropShape>& cropShapes() {
    static const std::vector<CropShape> shapes{{true, 1, 1},  {false, 1, 1}, {false, 2, 3}, {false, 3, 5},
                                               {false, 3, 4}, {false, 4, 5}, {false, 5, 7}, {false, 9, 16}};
    return shapes;
}

// Members are initialised in the order the class declares them: image_ comes before edit_, which
// lets the empty edit take its size from the image already moved in. The controls must be built
// before refresh(), which uses their pointers unchecked.
PhotoEditorScreen::PhotoEditorScreen(QImage image, QString name, EditorTab tab, std::shared_ptr<EditedPhotos> photos,
                                     QWidget* parent)
    : PhotoPage(parent), image_(std::move(image)), name_(std::move(name)), photos_(std::move(photos)),
      edit_(PhotoEdit::none(QSizeF(image_.size()))), tab_(tab), color_(photoEditorMetrics().startColor),
      weight_(photoEditorMetrics().startWeight) {
    setObjectName(QStringLiteral("photo-editor"));
    buildControls();
    refresh();
    // Opening on the Text tab asks for words at once, but from the event loop, after the
    // constructor has returned. With the page as context, the call is dropped if the page is
    // destroyed first.
    if (tab_ == EditorTab::text) QTimer::singleShot(0, this, [this] { writeText(std::nullopt); });
}

// Cancels while all members still exist, because the spawned coroutines use them when they resume.
PhotoEditorScreen::~PhotoEditorScreen() { tasks_.cancel(); }

// Called once, from the constructor. The pages are added to rows_ as crop, draw, text and the tab
// buttons in the same order; refresh() uses the EditorTab value as an index into both, so the
// three orders must stay equal.
void PhotoEditorScreen::buildControls() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const auto& m = photoEditorMetrics();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* area = new QWidget(this);
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    canvas_ = new PhotoEditorCanvas(this);
    canvas_->setParent(area);
    areaLayout->addWidget(canvas_);
    // The slider and the busy ring are children of the area but are not in its layout: they float
    // over the canvas, and refresh() positions them.
    weightSlider_ = new QSlider(Qt::Vertical, area);
    weightSlider_->setObjectName(QStringLiteral("editor-weight"));
    weightSlider_->setRange(0, 100);
    // Set before the signal is connected, so rounding down to a whole step does not write back
    // into the weight. Later moves map 0..100 to 0..1, for example 50 to 0.5.
    weightSlider_->setValue(int(weight_ * 100));
    weightSlider_->setFixedSize(28, 200);
    connect(weightSlider_, &QSlider::valueChanged, this, [this](int v) { setWeight(v / 100.0); });
    busy_ = new BusyRing(area);
    busy_->hide();
    column->addWidget(area, 1);

    rows_ = new QStackedWidget(this);
    // Crop.
    auto* cropPage = new QWidget(rows_);
    auto* cropColumn = new QVBoxLayout(cropPage);
    cropColumn->setContentsMargins(8, 0, 8, 0);
    cropColumn->setSpacing(0);
    // The row has a fixed height of its own, so the controls below do not jump when refresh()
    // hides the button for an uncropped picture.
    auto* resetRow = new QWidget(cropPage);
    resetRow->setFixedHeight(int(m.firstRowHeight));
    auto* resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    resetButton_ = new PhotoTextButton(QStringLiteral("editor-reset"), l10n.text("photoEditReset"), false, resetRow);
    resetButton_->setFixedHeight(int(m.firstRowHeight));
    connect(resetButton_, &QAbstractButton::clicked, this, &PhotoEditorScreen::reset);
    resetLayout->addStretch(1);
    resetLayout->addWidget(resetButton_);
    resetLayout->addStretch(1);
    cropColumn->addWidget(resetRow);
    auto* cropRow = new QHBoxLayout;
    // The action reads the crop when clicked, not when built, so it mirrors whatever the crop is
    // by then.
    flip_ = photoButton(cropPage, "editor-flip", kPhotoGlyphFlip, l10n.text("photoEditFlip"),
                        [this] { setCrop(crop().flipped()); });
    ratio_ = photoButton(cropPage, "editor-ratio", kPhotoGlyphRatio, l10n.text("photoEditRatio"),
                         [this] { tasks_.spawn(shaping()); });
    wheel_ = new AngleWheel(this, cropPage);
    auto* rotate = photoButton(cropPage, "editor-rotate", kPhotoGlyphRotate, l10n.text("photoEditRotate"),
                               [this] { setCrop(crop().rotated()); });
    cropRow->addWidget(flip_);
    cropRow->addWidget(ratio_);
    cropRow->addWidget(wheel_, 1);
    cropRow->addWidget(rotate);
    cropColumn->addLayout(cropRow);
    rows_->addWidget(cropPage);

    // Builds one colour row for each of the Draw and Text pages. Both rows are remembered, since a
    // colour picked on one page must also show on the other, and their swatches share the same
    // element keys.
    const auto swatchRow = [this, &m](QWidget* parent) {
        auto* row = new QWidget(parent);
        row->setFixedHeight(int(m.colorRowHeight));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 0, 8, 0);
        for (std::size_t i = 0; i < m.swatches.size(); ++i) {
            layout->addStretch(1);
            layout->addWidget(new PhotoSwatch(int(i), m.swatches[i], this, row));
        }
        layout->addStretch(1);
        swatchRows_.push_back(row);
        return row;
    };
    // Draw.
    auto* drawPage = new QWidget(rows_);
    auto* drawColumn = new QVBoxLayout(drawPage);
    drawColumn->setContentsMargins(0, 0, 0, 0);
    drawColumn->setSpacing(0);
    drawColumn->addWidget(swatchRow(drawPage));
    auto* drawRow = new QHBoxLayout;
    // The Draw and Text pages have an undo button each, under the same key, and refresh() enables
    // them together. The Crop page has none, as undo leaves the crop as it is.
    undos_.push_back(photoButton(drawPage, "editor-undo", kPhotoGlyphUndo, l10n.text("photoEditUndo"), [this] { undo(); }));
    pen_ = photoButton(drawPage, "editor-pen", kPhotoGlyphPen, l10n.text("photoEditPen"), [this] { setTool(PaintTool::pen); });
    marker_ = photoButton(drawPage, "editor-marker", kPhotoGlyphMarker, l10n.text("photoEditMarker"),
                          [this] { setTool(PaintTool::marker); });
    eraser_ = photoButton(drawPage, "editor-eraser", kPhotoGlyphEraser, l10n.text("photoEditEraser"),
                          [this] { setTool(PaintTool::eraser); });
    // The last entry of undos_ is the button just added for this page.
    for (QWidget* w : {static_cast<QWidget*>(undos_.back()), static_cast<QWidget*>(pen_), static_cast<QWidget*>(marker_),
                       static_cast<QWidget*>(eraser_)}) {
        drawRow->addStretch(1);
        drawRow->addWidget(w);
    }
    drawRow->addStretch(1);
    drawColumn->addLayout(drawRow);
    rows_->addWidget(drawPage);
    // Text.
    auto* textPage = new QWidget(rows_);
    auto* textColumn = new QVBoxLayout(textPage);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    textColumn->addWidget(swatchRow(textPage));
    auto* textRow = new QHBoxLayout;
    undos_.push_back(photoButton(textPage, "editor-undo", kPhotoGlyphUndo, l10n.text("photoEditUndo"), [this] { undo(); }));
    auto* add = photoButton(textPage, "editor-text-add", kPhotoGlyphAdd, l10n.text("photoEditAddText"),
                            [this] { writeText(std::nullopt); });
    style_ = photoButton(textPage, "editor-text-style", Glyph(0xE264), l10n.text("photoEditTextStyle"),
                         [this] { nextTextStyle(); });
    for (QWidget* w : {static_cast<QWidget*>(undos_.back()), static_cast<QWidget*>(add), static_cast<QWidget*>(style_)}) {
        textRow->addStretch(1);
        textRow->addWidget(w);
    }
    textRow->addStretch(1);
    textColumn->addLayout(textRow);
    rows_->addWidget(textPage);
    column->addWidget(rows_);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(int(m.barHeight));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto* cancelButton = new PhotoTextButton(QStringLiteral("editor-cancel"), l10n.text("photoEditCancel"), false, bar);
    connect(cancelButton, &QAbstractButton::clicked, this, &PhotoEditorScreen::cancel);
    barRow->addWidget(cancelButton);
    barRow->addStretch(1);
    const std::pair<EditorTab, std::pair<const char*, Glyph>> tabs[] = {
        {EditorTab::crop, {"crop", kPhotoGlyphCropTab}},
        {EditorTab::draw, {"draw", kPhotoGlyphDrawTab}},
        {EditorTab::text, {"text", kPhotoGlyphTextTab}},
    };
    const char* tabTexts[] = {"photoEditTabCrop", "photoEditTabDraw", "photoEditTabText"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Copied for the lambda, because the table is a local that is gone when the button is
        // clicked.
        const EditorTab t = tabs[i].first;
        auto* button = photoButton(bar, "", tabs[i].second.second, l10n.text(tabTexts[i]), [this, t] { openTab(t); });
        button->setObjectName(QStringLiteral("editor-tab-") + QString::fromLatin1(tabs[i].second.first));
        tabs_.push_back(button);
        barRow->addWidget(button);
    }
    barRow->addStretch(1);
    done_ = new PhotoTextButton(QStringLiteral("editor-done"), l10n.text("photoEditDone"), true, bar);
    connect(done_, &QAbstractButton::clicked, this, &PhotoEditorScreen::done);
    barRow->addWidget(done_);
    column->addWidget(bar);
}

void PhotoEditorScreen::resizeEvent(QResizeEvent* event) {
    PhotoPage::resizeEvent(event);
    // The slider and the ring sit over the canvas: placed once it has its size.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

// Points into the current edit, so the pointer holds only until edit_ is next replaced or its
// texts change. Null when nothing is selected or the selected id is no longer among the texts.
const PaintText* PhotoEditorScreen::selectedText() const {
    if (!selectedId_) return nullptr;
    for (const PaintText& text : edit_.texts)
        if (text.id == *selectedId_) return &text;
    return nullptr;
}

// The one place that brings the widgets in line with the state; methods that alter what the
// controls show end here. It changes no edit data, so calling it twice does no harm.
void PhotoEditorScreen::refresh() {
    rows_->setCurrentIndex(int(tab_));
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setOn(int(i) == int(tab_));
    resetButton_->setVisible(!crop().isWhole());
    flip_->setOn(crop().mirrored());
    ratio_->setOn(crop().ratio().has_value());
    for (PhotoIconButton* u : undos_) u->setEnabled(!history_.empty());
    pen_->setOn(tool_ == PaintTool::pen);
    marker_->setOn(tool_ == PaintTool::marker);
    eraser_->setOn(tool_ == PaintTool::eraser);
    style_->setGlyph(textStyle_ == PaintTextStyle::framed     ? Glyph(0xE264)   // title
                     : textStyle_ == PaintTextStyle::outlined ? Glyph(0xE167)   // format_bold: filled
                                                              : Glyph(0xE245)); // format_color_text: outlined
    done_->setEnabled(!saving_);
    weightSlider_->setVisible(tab_ == EditorTab::draw);
    // Centred vertically, but never above the top: a canvas 600 high puts the 200 high slider at
    // 200, while one 150 high would give -25 and is held at 0.
    weightSlider_->move(8, std::max(0, (canvas_->height() - weightSlider_->height()) / 2));
    weightSlider_->raise();
    busy_->setVisible(saving_);
    if (saving_) {
        busy_->move(canvas_->width() / 2 - busy_->width() / 2, canvas_->height() / 2 - busy_->height() / 2);
        busy_->raise();
    }
    for (QWidget* row : swatchRows_) row->update();
    wheel_->update();
    // The frame is laid out again before the repaint is requested, since a new crop or canvas size
    // moves the rectangle the picture is shown in.
    canvas_->layoutFrame();
    canvas_->update();
}

// Writes into the current edit without a snapshot. An equal crop is ignored, which saves a
// refresh, and during a save the crop stays frozen.
void PhotoEditorScreen::setCrop(const PhotoCrop& crop) {
    if (saving_ || crop == edit_.crop) return;
    edit_.crop = crop;
    refresh();
}

// The undo step for strokes and texts. Callers copy edit_, alter the copy and pass it here, so the
// untouched edit_ can be stored first; swapping the two lines would store the new state and make
// undo do nothing.
void PhotoEditorScreen::change(PhotoEdit edit) {
    history_.push_back(edit_);
    edit_ = std::move(edit);
    refresh();
}

// The selection does not survive a change of tab. The refresh comes first so that the Text page is
// already showing when the entry opens over it, which happens only while there are no texts.
void PhotoEditorScreen::openTab(EditorTab tab) {
    tab_ = tab;
    selectedId_.reset();
    refresh();
    if (tab == EditorTab::text && edit_.texts.empty()) writeText(std::nullopt);
}

void PhotoEditorScreen::setTool(PaintTool tool) {
    tool_ = tool;
    refresh();
}

// Sets the colour for later strokes and texts. On the Text tab it also recolours the selected text
// as one undoable change. The final refresh is still needed when no text was selected.
void PhotoEditorScreen::pickColor(QColor color) {
    color_ = color;
    if (tab_ == EditorTab::text) {
        if (const PaintText* text = selectedText()) replaceText(text->copyWith({.color = color}), true);
    }
    refresh();
}

// Needs no refresh: a stroke reads the weight when it begins, so one already running keeps its
// width.
void PhotoEditorScreen::setWeight(double weight) { weight_ = std::clamp(weight, 0.0, 1.0); }

// Cycles framed, outlined, plain and back to framed. The new style is kept for later texts and, if
// one is selected, applied to it as an undoable change.
void PhotoEditorScreen::nextTextStyle() {
    textStyle_ = textStyle_ == PaintTextStyle::framed     ? PaintTextStyle::outlined
                 : textStyle_ == PaintTextStyle::outlined ? PaintTextStyle::plain
                                                          : PaintTextStyle::framed;
    if (const PaintText* text = selectedText()) replaceText(text->copyWith({.style = textStyle_}), true);
    refresh();
}

// Starts from the whole turned picture rather than the current frame, so an earlier move or resize
// does not limit the result. For a turned size of 4000 x 3000 the centre is (2000, 1500), and the
// frame is then fitted and held to the ratio.
void PhotoEditorScreen::chooseShape(const CropShape& shape) {
    const QSizeF turned = crop().turned();
    const double ratio = shape.ratioFor(turned);
    const PhotoCrop whole = crop().copyWith({.center = QPointF(turned.width() / 2, turned.height() / 2), .size = turned});
    setCrop(whole.fitted().held(ratio));
}

// The orientation comes from the picture after its quarter turns, the same size chooseShape()
// later passes to ratioFor.
QCoro::Task<void> PhotoEditorScreen::shaping() {
    const QSizeF turned = crop().turned();
    auto* sheet = new PhotoShapeSheet(turned.width() > turned.height(), this);
    // Sized first because the position depends on it: on a page 800 wide a sheet 200 wide starts
    // at 400 - 100 = 300, and its lower edge sits 60 above the page's bottom.
    sheet->adjustSize();
    sheet->move(mapToGlobal(QPoint(width() / 2 - sheet->width() / 2, height() - sheet->height() - 60)));
    auto asked = openAndWait(sheet, [](PhotoShapeSheet& s) { return s.chosen(); });
    const std::optional<int> chosen = co_await tasks_.run(std::move(asked));
    if (chosen) chooseShape(cropShapes()[std::size_t(*chosen)]);
}

// Puts back the crop only; strokes and texts stay, and undo cannot bring the old crop back.
void PhotoEditorScreen::reset() { setCrop(PhotoCrop::whole(QSizeF(image_.size()))); }

// Takes back the last stroke or text change. The selection is dropped because the selected text
// may not exist in the restored state.
void PhotoEditorScreen::undo() {
    if (history_.empty()) return;
    // A copy, since pop_back() destroys the element.
    const PhotoEdit top = history_.back();
    history_.pop_back();
    // Crop changes are never undone.
    edit_.strokes = top.strokes;
    edit_.texts = top.texts;
    selectedId_.reset();
    refresh();
}

// Tool, colour and width are fixed here for the whole stroke, the width depending on the crop's
// size as well as the weight. The running stroke is kept outside edit_ until endStroke(), so a
// whole drag becomes a single undo step.
void PhotoEditorScreen::beginStroke(QPointF source) {
    stroke_ = PaintStroke{tool_, color_, strokeWidthFor(crop().size(), weight_), {source}};
    canvas_->update();
}

// Does nothing unless a stroke has begun.
void PhotoEditorScreen::extendStroke(QPointF source) {
    if (!stroke_) return;
    stroke_ = stroke_->through(source);
    canvas_->update();
}

void PhotoEditorScreen::endStroke() {
    if (!stroke_) return;
    PhotoEdit next = edit_;
    next.strokes.push_back(std::move(*stroke_));
    // Moving the value out leaves the optional engaged, so it has to be cleared explicitly. Done
    // before change(), whose refresh would otherwise lay out and repaint with a stroke still
    // marked as running.
    stroke_.reset();
    change(std::move(next));
}

// A stroke of a single point, added at once as its own undo step without passing through stroke_.
void PhotoEditorScreen::dot(QPointF source) {
    PhotoEdit next = edit_;
    next.strokes.push_back(PaintStroke{tool_, color_, strokeWidthFor(crop().size(), weight_), {source}});
    change(std::move(next));
}

void PhotoEditorScreen::select(std::optional<int> id) {
    selectedId_ = id;
    refresh();
}

// Replaces the text with the same id. With undoable false the edit is swapped without a snapshot,
// and a later undo goes back past it to the last stored state.
void PhotoEditorScreen::replaceText(const PaintText& text, bool undoable) {
    PhotoEdit next = edit_;
    for (PaintText& t : next.texts)
        if (t.id == text.id) t = text;
    if (undoable) {
        change(std::move(next));
    } else {
        edit_ = std::move(next);
        refresh();
    }
}

// Words are trimmed and then bounded. Angle, mirroring and size are taken from the crop at this
// moment; later crop changes do not rewrite them.
void PhotoEditorScreen::addText(const QString& words, std::optional<QPointF> at) {
    const QString text = boundedPaintText(words.trimmed());
    if (text.isEmpty()) return;
    const auto [angle, mirrored] = uprightFor(crop());
    PaintText placed;
    // Ids only count up and undo does not wind them back, so an id is not given to a second text
    // on this page.
    placed.id = nextId_++;
    placed.text = text;
    placed.color = color_;
    placed.style = textStyle_;
    // Without a given point the crop's middle is used, converted to source coordinates: for a crop
    // of 1000 x 600 that is the crop point (500, 300).
    placed.center = at.value_or(toSource(crop(), QPointF(crop().size().width() / 2, crop().size().height() / 2)));
    placed.fontSize = textSizeFor(crop().size());
    placed.angle = angle;
    placed.mirrored = mirrored;
    PhotoEdit next = edit_;
    next.texts.push_back(placed);
    change(std::move(next));
    // Follows change(), so the id is already in the edit when the refresh runs.
    select(placed.id);
}

void PhotoEditorScreen::writeText(std::optional<int> existing, std::optional<QPointF> at) {
    if (saving_) return;
    tasks_.spawn(writing(existing, at));
}

// Opens the entry for an existing text or a new one and applies the answer. Three outcomes are
// told apart: no answer changes nothing, empty words delete an existing text or add nothing, and
// other words replace or add.
QCoro::Task<void> PhotoEditorScreen::writing(std::optional<int> existing, std::optional<QPointF> at) {
    const PaintText* current = nullptr;
    if (existing) {
        for (const PaintText& t : edit_.texts)
            if (t.id == *existing) current = &t;
    }
    auto* entry = new PhotoTextEntry(current ? current->text : QString(), current ? current->color : color_, this);
    auto asked = openAndWait(entry, [](PhotoTextEntry& e) { return e.text(); });
    const std::optional<QString> words = co_await tasks_.run(std::move(asked));
    if (!words) co_return;
    const QString text = words->trimmed();
    if (existing) {
        // Looked up again by id, because edit_ may have been replaced during the wait and the
        // earlier pointer would then dangle. If the text has gone, the words are dropped.
        const PaintText* still = nullptr;
        for (const PaintText& t : edit_.texts)
            if (t.id == *existing) still = &t;
        if (!still) co_return;
        if (text.isEmpty()) {
            PhotoEdit next = edit_;
            const int id = *existing;
            std::erase_if(next.texts, [id](const PaintText& t) { return t.id == id; });
            // Cleared before change(), so the refresh inside it does not run with a selection that
            // names the deleted text.
            selectedId_.reset();
            change(std::move(next));
        } else {
            replaceText(still->copyWith({.text = text}), true);
        }
        co_return;
    }
    addText(text, at);
}

// This method hides QDialog::done(int), which is why closing the page names the base class. An
// unchanged picture closes at once with an empty result and writes no file.
void PhotoEditorScreen::done() {
    if (saving_) return;
    if (edit_.isNone()) {
        result_ = PhotoEditResult{};
        QDialog::done(QDialog::Accepted);
        return;
    }
    if (!photos_) return;
    // Set before the task starts, so that a second Done, a Cancel, a crop change or a new text
    // entry is turned away while the save runs.
    saving_ = true;
    refresh();
    tasks_.spawn(writeSaved());
}

// On success saving_ stays set, which keeps the page locked as it closes. On failure the page
// stays open with the edit intact, and Done can be pressed again.
QCoro::Task<void> PhotoEditorScreen::writeSaved() {
    try {
        auto save = photos_->save(image_, edit_, name_, photoEditorMetrics().maxSide);
        EditedPhoto photo = co_await tasks_.run(std::move(save));
        result_ = PhotoEditResult{std::move(photo)};
        QDialog::done(QDialog::Accepted);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception&) {
        saving_ = false;
        refresh();
        SnackHost::of(this)->show(AppLocalizations::of(this).text("photoEditSaveFailed"));
    }
}

// An untouched picture closes without a question. While a save runs or the question is already
// open, further calls are ignored.
void PhotoEditorScreen::cancel() {
    if (saving_ || asking_) return;
    if (edit_.isNone()) {
        result_.reset();
        QDialog::done(QDialog::Rejected);
        return;
    }
    tasks_.spawn(asking());
}

QCoro::Task<void> PhotoEditorScreen::asking() {
    // Set before the first wait and cleared once answered, so repeated Cancel presses cannot stack
    // up several questions.
    asking_ = true;
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("editor-discard");
    options.detail = l10n.text("photoEditDiscardText");
    auto question = confirm(this, l10n.text("photoEditDiscard"), l10n.text("photoEditDiscardTitle"), options);
    const bool discard = co_await tasks_.run(std::move(question));
    asking_ = false;
    if (!discard) co_return;
    result_.reset();
    QDialog::done(QDialog::Rejected);
}

// Waits for the decoding and then for the page to close. The parameters are taken by value, so
// they stay alive in the coroutine across both waits.
QCoro::Task<std::optional<PhotoEditResult>> openPhotoEditor(QPointer<QWidget> context,
                                                            std::shared_ptr<EditedPhotos> photos,
                                                            PhotoEditorRequest request) {
    // The answer when no picture could be opened: "unchanged" if the request asked for that,
    // otherwise none. The captured request is the coroutine's own copy.
    const auto failed = [&request]() -> std::optional<PhotoEditResult> {
        if (request.orUnchanged) return PhotoEditResult{};
        return std::nullopt;
    };
    if (!photos) co_return failed();
    auto opening = photos->open(request.path);
    std::optional<QImage> image = co_await std::move(opening);
    if (!image) co_return failed();
    // The guarded pointer becomes null if the widget was destroyed during the decoding; there is
    // then no parent for a page, and the answer is none even when orUnchanged is set.
    if (!context) co_return std::nullopt;
    auto* screen = new PhotoEditorScreen(std::move(*image), request.name, request.tab, std::move(photos), context);
    co_return co_await openAndWait(screen, [](PhotoEditorScreen& s) { return s.result(); });
}

} // namespace tolm
