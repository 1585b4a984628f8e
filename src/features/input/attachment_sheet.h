#pragma once
// The attachment sheet: the newest photos and videos of the library in a
// grid that pages in as it scrolls (one painted widget), a camera tile, the
// File, Location, Contact and Poll tabs, and, once something is chosen, a
// caption bar with the send button. Items are chosen in order and numbered;
// a tap on a tile opens the gallery preview, which shares the choice, the
// caption and the photo edits. The sheet closes with one AttachChoice, or
// none when dismissed.
// Element keys: "attach-sheet", "attach-camera", "attach-grid" (tiles
// "gallery-<id>" and touch targets "gallery-check-<id>" are painted: see
// AttachGrid::tileRect), "gallery-allow", "gallery-settings",
// "attach-tab-gallery", "attach-tab-file", "attach-tab-location",
// "attach-tab-contact", "attach-tab-poll", "attach-caption", "attach-send",
// "attach-schedule".

#include "data/photo/photo_edit.h"
#include "base/clock.h"
#include "base/task_scope.h"
#include "features/media/gallery.h"
#include "widgets/theme/composer_metrics.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class QLabel;
class QPainter;
class QStackedWidget;
class QTextEdit;

namespace tolm {

struct Theme;

enum class AttachSource { camera, file };
struct AttachFrom {
    AttachSource source = AttachSource::file;
    bool operator==(const AttachFrom&) const = default;
};
struct AttachContact {
    bool operator==(const AttachContact&) const = default;
};
struct AttachLocation {
    bool operator==(const AttachLocation&) const = default;
};
struct AttachPoll {
    bool operator==(const AttachPoll&) const = default;
};
struct AttachMedia {
    std::vector<GalleryItem> items;  // in the order they were chosen
    QString caption;                 // trimmed
    bool schedule = false;
    std::map<QString, EditedPhoto> edits;  // by item id
    bool operator==(const AttachMedia&) const = default;
};
using AttachChoice = std::variant<AttachFrom, AttachContact, AttachLocation, AttachPoll, AttachMedia>;

// What the sheet offers: the schedule item's label (none: no scheduling) and the tabs.
struct AttachOffers {
    std::optional<QString> schedule;
    bool poll = false;
    bool location = false;
    bool contact = false;
};

// The choice, the photo edits and the caption, shared by the sheet and the
// preview; every change is told on changed().
class AttachPicks : public QObject {
    Q_OBJECT
public:
    const std::vector<GalleryItem>& picked() const { return picked_; }
    const std::map<QString, EditedPhoto>& edits() const { return edits_; }
    const QString& caption() const { return caption_; }
    // Adds the item, or removes it when chosen; later numbers move up.
    void toggle(const GalleryItem& item);
    // The item's number in the choice (1 for the first), none when not chosen.
    std::optional<int> numberOf(const QString& id) const;
    void setEdit(const QString& id, std::optional<EditedPhoto> edit);
    void setCaption(const QString& caption);
    AttachMedia media(bool schedule) const;

Q_SIGNALS:
    void changed();

private:
    std::vector<GalleryItem> picked_;
    std::map<QString, EditedPhoto> edits_;
    QString caption_;
};

// The choose circle: faint without a number, the accent with it.
// k: the interface scale the ring and the number are drawn at.
void paintAttachCheck(QPainter& p, const QRectF& box, std::optional<int> number, const Theme& theme, double k = 1);

// The caption bar's send button (60 × 46): the brand rounded rectangle with
// the send glyph, and the count badge at the box's top-left.
class AttachSendButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AttachSendButton(QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
};

// The grid: the camera tile, the 2 × 2 block of the four newest items and
// three columns of the rest, painted from one layout.
class AttachGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    AttachGrid(Gallery& gallery, AttachPicks& picks, std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

    static constexpr std::chrono::milliseconds kChooseMotion{200};

    void setItems(const std::vector<GalleryItem>* items, bool accessKnown);
    // Tile side for a width: three columns with 2-pixel gaps and insets.
    static double sideFor(double width) { return (width - 4 * kComposerMetrics.attach.gap) / 3; }
    // In content coordinates.
    QRectF cameraRect() const;
    QRectF tileRect(int index) const;
    QRectF checkRect(int index) const;
    // The pick mark drawn in a tile's corner, inside its tap area.
    QRectF markRect(int index) const;
    double contentHeight() const;
    // The picture's scale of a tile now (1 unchosen, kComposerMetrics.attach.chosenScale chosen).
    double scaleOf(const QString& id) const;
    bool thumbnailAsked(const QString& id) const { return thumbs_.count(id) > 0; }
    int thumbnailSide() const;

Q_SIGNALS:
    void cameraTapped();
    void toggleTapped(int index);
    void openTapped(int index);
    // A tile of the last 12 loaded ones came into view.
    void nearEnd();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintTile(QPainter& p, int index, const QRectF& r);
    void askThumbnail(const GalleryItem& item);
    void updateRange();
    void choiceChanged();

    Gallery& gallery_;
    AttachPicks& picks_;
    std::shared_ptr<Clock> clock_;
    const std::vector<GalleryItem>* items_ = nullptr;
    bool accessKnown_ = false;
    struct Thumb {
        bool done = false;
        std::optional<QImage> image;
    };
    std::map<QString, Thumb> thumbs_;
    int thumbSide_ = 0;  // the first size asked is the one kept
    // Choose motion: when each tile last changed, and towards which look.
    std::map<QString, std::pair<QDateTime, bool>> motion_;
    std::set<QString> chosen_;
    QTimer frames_;
    int askedAt_ = -1;  // the loaded count at which the end was last reached
    TaskScope tasks_;
};

class AttachSheet : public QDialog {
    Q_OBJECT
public:
    // What the sheet hands off; tests answer instead of the real pages.
    struct Hooks {
        // The gallery preview from an index; its AttachMedia, none on back.
        std::function<QCoro::Task<std::optional<AttachMedia>>(int index)> preview;
        // The send button's long-press menu: true when its item was chosen.
        std::function<QCoro::Task<bool>(QString label)> scheduleMenu;
        // The settings question after a second refusal: true for "Settings".
        std::function<QCoro::Task<bool>()> settings;
    };

    AttachSheet(Gallery& gallery, AttachOffers offers, std::shared_ptr<Clock> clock = SystemClock::shared(),
                QWidget* parent = nullptr);
    ~AttachSheet() override;

    const std::optional<AttachChoice>& choice() const { return choice_; }
    AttachPicks& picks() { return picks_; }
    const std::vector<GalleryItem>& items() const { return items_; }
    std::optional<GalleryAccess> access() const { return access_; }
    bool loading() const { return loading_; }
    AttachGrid* grid() const { return grid_; }
    void setHooks(Hooks hooks);
    // Tab widths: 88 without Location and Contact, else 76.
    int tabWidth() const;

    void ask(bool again);
    void loadMore();
    void openPreview(int index);
    void send(bool schedule);
    void holdSend();
    void finish(AttachChoice choice);

    static constexpr std::chrono::milliseconds kHold{400};

    // Places the sheet at the bottom of area (in the coordinates of its
    // geometry) at the opening height.
    void place(const QRect& area);
    double extent() const { return extent_; }
    // A drag by dy pixels (down positive): up grows the sheet first and
    // then scrolls the grid; down scrolls the grid back to its top first
    // and then shrinks the sheet.
    void dragBy(double dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The sheet's drag from a mouse event on the sheet or its grid; true
    // when the event belongs to a drag (a drag's release is no tap).
    bool dragEvent(QMouseEvent* event);
    void applyExtent();
    QCoro::Task<> asking(bool again);
    QCoro::Task<> loading();
    QCoro::Task<> opening(int index);
    QCoro::Task<> holding();
    void refresh();

    Gallery& gallery_;
    AttachOffers offers_;
    std::shared_ptr<Clock> clock_;
    AttachPicks picks_;
    std::optional<GalleryAccess> access_;
    std::vector<GalleryItem> items_;
    bool loading_ = false;
    bool more_ = true;
    std::optional<AttachChoice> choice_;
    Hooks hooks_;
    QStackedWidget* body_ = nullptr;
    AttachGrid* grid_ = nullptr;
    QWidget* tabs_ = nullptr;
    QWidget* captionBar_ = nullptr;
    QTextEdit* caption_ = nullptr;
    AttachSendButton* send_ = nullptr;
    std::unique_ptr<TimerHandle> holdTimer_;
    bool held_ = false;
    bool syncing_ = false;
    std::optional<QRect> area_;
    double extent_ = kComposerMetrics.attach.sheetStartExtent;
    std::optional<QPointF> pressAt_;  // global
    double lastY_ = 0;
    bool dragging_ = false;
    TaskScope tasks_;
};

// Shows the sheet as a modal bottom sheet; none when dismissed.
QCoro::Task<std::optional<AttachChoice>> showAttachSheet(QWidget* parent, Gallery& gallery, AttachOffers offers);

} // namespace tolm
