#pragma once
// The photo editor: a full-window page over one picture that crops it (move,
// resize by the frame, zoom, straighten, quarter turns, mirror, aspect
// ratios), draws strokes (pen, marker, eraser) and places texts. Cancel
// answers none (asking first when something changed), Done on an unchanged
// picture answers "unchanged", else the edit is saved as a JPEG.
// Element keys: "photo-editor", "editor-cancel", "editor-done",
// "editor-tab-crop", "editor-tab-draw", "editor-tab-text", "editor-reset",
// "editor-flip", "editor-ratio", "editor-rotate", "editor-undo",
// "editor-pen", "editor-marker", "editor-eraser", "editor-text-add",
// "editor-text-style", "editor-color-0".."editor-color-8",
// "editor-shape-0".."editor-shape-7", "editor-weight", "editor-discard".

#include "base/task_scope.h"
#include "data/photo/edited_photos.h"
#include "features/photo_editor/photo_page.h"
#include "widgets/photo_openers.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QSlider;
class QStackedWidget;

namespace tolm {

class AngleWheel;
class BusyRing;
class PhotoEditorCanvas;
class PhotoIconButton;
class PhotoTextButton;

// One choice of the aspect-ratio sheet.
struct CropShape {
    bool native = false;
    int a = 1;
    int b = 1;
    double ratioFor(QSizeF size) const;
};
// The sheet's eight shapes, in order.
const std::vector<CropShape>& cropShapes();

class PhotoEditorScreen : public PhotoPage {
    Q_OBJECT
public:
    PhotoEditorScreen(QImage image, QString name, EditorTab tab, std::shared_ptr<EditedPhotos> photos,
                      QWidget* parent);
    ~PhotoEditorScreen() override;

    // The view state.
    const QImage& image() const { return image_; }
    const PhotoEdit& edit() const { return edit_; }
    const PhotoCrop& crop() const { return edit_.crop; }
    EditorTab tab() const { return tab_; }
    PaintTool tool() const { return tool_; }
    QColor color() const { return color_; }
    double weight() const { return weight_; }
    PaintTextStyle textStyle() const { return textStyle_; }
    const std::optional<PaintStroke>& stroke() const { return stroke_; }
    std::optional<int> selectedId() const { return selectedId_; }
    const PaintText* selectedText() const;
    std::size_t historySize() const { return history_.size(); }
    bool saving() const { return saving_; }
    // What the page closed with: none for cancelled.
    const std::optional<PhotoEditResult>& result() const { return result_; }

    // Changes, as the controls and the canvas make them.
    void setCrop(const PhotoCrop& crop);
    void change(PhotoEdit edit);
    void openTab(EditorTab tab);
    void setTool(PaintTool tool);
    void pickColor(QColor color);
    void setWeight(double weight);
    void nextTextStyle();
    void chooseShape(const CropShape& shape);
    void reset();
    void undo();
    void beginStroke(QPointF source);
    void extendStroke(QPointF source);
    void endStroke();
    void dot(QPointF source);
    void select(std::optional<int> id);
    void replaceText(const PaintText& text, bool undoable);
    // Adds a text (trimmed; empty adds nothing) at a source point or under
    // the crop's centre.
    void addText(const QString& words, std::optional<QPointF> at = std::nullopt);
    // A new text of the entry's words at a source point (the entry opens).
    void writeText(std::optional<int> existing, std::optional<QPointF> at = std::nullopt);
    void done();
    void cancel() override;

    PhotoEditorCanvas* canvas() const { return canvas_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QCoro::Task<void> writeSaved();
    QCoro::Task<void> asking();
    QCoro::Task<void> writing(std::optional<int> existing, std::optional<QPointF> at);
    QCoro::Task<void> shaping();
    void buildControls();

    QImage image_;
    QString name_;
    std::shared_ptr<EditedPhotos> photos_;
    PhotoEdit edit_;
    EditorTab tab_;
    std::vector<PhotoEdit> history_;
    PaintTool tool_ = PaintTool::pen;
    QColor color_;
    double weight_;
    PaintTextStyle textStyle_ = PaintTextStyle::framed;
    std::optional<PaintStroke> stroke_;
    std::optional<int> selectedId_;
    int nextId_ = 1;
    bool saving_ = false;
    bool asking_ = false;
    std::optional<PhotoEditResult> result_;

    PhotoEditorCanvas* canvas_ = nullptr;
    QSlider* weightSlider_ = nullptr;
    BusyRing* busy_ = nullptr;
    QStackedWidget* rows_ = nullptr;
    PhotoTextButton* resetButton_ = nullptr;
    PhotoIconButton* flip_ = nullptr;
    PhotoIconButton* ratio_ = nullptr;
    AngleWheel* wheel_ = nullptr;
    std::vector<PhotoIconButton*> undos_;
    PhotoIconButton* pen_ = nullptr;
    PhotoIconButton* marker_ = nullptr;
    PhotoIconButton* eraser_ = nullptr;
    PhotoIconButton* style_ = nullptr;
    std::vector<PhotoIconButton*> tabs_;
    PhotoTextButton* done_ = nullptr;
    std::vector<QWidget*> swatchRows_;
    TaskScope tasks_;
};

// Opens the editor on request.path: none when cancelled (or the file failed
// to decode without orUnchanged), "unchanged" without a photo, else the
// saved JPEG.
QCoro::Task<std::optional<PhotoEditResult>> openPhotoEditor(QPointer<QWidget> context,
                                                            std::shared_ptr<EditedPhotos> photos,
                                                            PhotoEditorRequest request);

} // namespace tolm
