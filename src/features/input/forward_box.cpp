/*
 * Runs the dialog in which chats are picked as targets of a forward. Feeds of chats, folders and
 * verified people, and changes of picking_, end in rebuild, which renews rows_, the list items,
 * the tabs and the chips and then fits the height. Clicks and keys go the other way: they reach
 * tap, toggle, send or back, which change picking_ and leave the redrawing to its onChanged. List
 * items and rows_ run in the same order, so a row number serves as an index into both.
 * showForwardBox opens the box and waits for its result.
 */
#include "features/input/forward_box.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_changes_provider.h"
#include "data/folder_texts.h"
#include "data/forward_targets.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar_cache.h"
#include "widgets/badges.h"
#include "widgets/chat_avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/power_saving.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/forward_text.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include "base/clock.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QPushButton>
#include <QHBoxLayout>
#include <QWheelEvent>
#include <QAbstractTextDocumentLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// rebuild writes these roles on each list item and RowPainter reads them back, so painting a row
// needs no access to the chat itself. The numbers have to stay distinct. kKeyRole holds the
// rowKey, which also finds the row's share in picked_.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kStatusRole = Qt::UserRole + 3;
constexpr int kOnlineRole = Qt::UserRole + 4;
constexpr int kChosenRole = Qt::UserRole + 5;
constexpr int kSavedRole = Qt::UserRole + 6;
constexpr int kFaceRole = Qt::UserRole + 7;   // the avatar's name for its initials
constexpr int kPictureRole = Qt::UserRole + 8;  // the decoded avatar, when the shared cache has it
constexpr int kVerifiedRole = Qt::UserRole + 9;  // the title wears the verified rosette

// One target row: the avatar (shrunk in an accent ring with a check while
// chosen), the title and the status line.
class RowPainter final : public QStyledItemDelegate {
public:
    // picked: how far the row's chat has moved into its chosen look (0..1), by row key.
    RowPainter(QWidget* view, std::function<double(const QString&)> picked)
        : QStyledItemDelegate(view), view_(view), picked_(std::move(picked)) {}

    // Paints one row from its item's roles. Two inputs describe a chosen row: t, from 0 to 1,
    // drives the ring, the avatar's size and the check, while the chosen flag recolours the title
    // at once. The view's painter is shared between rows, hence the save and restore around the
    // changed pen, font and opacity.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Theme& theme = Theme::of(view_);
        // The row's measures are app pixels, k window pixels each.
        const double k = theme.metrics.appScale();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // The keyboard highlight is the list's current row, so a selected row lights up just as
        // one under the pointer does.
        const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        const QColor rowColor = lit ? theme.colors.rowHover : theme.colors.sheetBackground;
        if (lit) p->fillRect(row, rowColor);
        const bool chosen = index.data(kChosenRole).toBool();
        // Without a picked_ callback the share falls back to its end state, 1 or 0, and the row is
        // drawn without motion.
        const double t = picked_ ? picked_(index.data(kKeyRole).toString()) : (chosen ? 1.0 : 0.0);
        const QString title = index.data(Qt::DisplayRole).toString();
        QRectF avatar(row.left() + 16 * k, row.top() + 7 * k, kComposerMetrics.forward.avatar * k, kComposerMetrics.forward.avatar * k);
        if (t > 0) {
            // The avatar shrinks to 36 of 42 inside an accent ring.
            p->setOpacity(t);
            p->setPen(QPen(theme.colors.accent, 2 * k));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(avatar.adjusted(k, k, -k, -k));
            p->setOpacity(1);
            // The lost size is split over both sides: for an avatar of 42 at scale 1, t of 1 gives
            // 42 * (1 - 36/42) / 2 = 3 on each side, so 36 remain; t of 0.5 gives 1.5.
            const double inset = t * kComposerMetrics.forward.avatar * k * (1 - 36.0 / 42.0) / 2;
            avatar = avatar.adjusted(inset, inset, -inset, -inset);
        }
        if (index.data(kSavedRole).toBool()) paintSavedAvatar(*p, avatar, theme);
        else paintAvatar(*p, avatar, theme, index.data(kIdRole).toString(), index.data(kFaceRole).toString(),
                         index.data(kPictureRole).value<QImage>());
        if (t > 0) {
            p->setOpacity(t);
            // With an avatar of 42 at scale 1, the avatar spans 16 to 58 across and the disc 40 to
            // 60, so the disc overhangs the lower right corner by 2. Its outline takes the row's
            // own colour, lit or not, and so looks cut out of the avatar.
            const QRectF disc(row.left() + (16 + 24) * k, row.top() + (7 + 24) * k, 20 * k, 20 * k);
            p->setPen(QPen(rowColor, 2 * k));
            p->setBrush(theme.colors.accent);
            p->drawEllipse(disc);
            QPen check(theme.colors.onAccent, 2 * k);
            check.setCapStyle(Qt::RoundCap);
            p->setPen(check);
            const QPointF c = disc.center();
            p->drawPolyline(QPolygonF{c + QPointF(-4, 0) * k, c + QPointF(-1, 3) * k, c + QPointF(4, -3) * k});
            p->setOpacity(1);
        }
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        // Text starts at 74, which leaves 16 after an avatar of 42 that begins at 16. The width
        // below is held at 0 or more for a very narrow list.
        const int textLeft = row.left() + px(74);
        const int textWidth = std::max(0, row.right() - px(16) - textLeft);
        QFont titleFont = theme.text.chatName.font();
        p->setFont(titleFont);
        p->setPen(chosen ? theme.colors.accentText : theme.colors.text);
        // A verified title keeps 4 and the rosette's 14 after it.
        const bool verified = index.data(kVerifiedRole).toBool();
        // 4 + 14 = 18 app pixels are set aside before the title is elided, so a long name gives
        // way to the rosette. After a short title the rosette follows the last letter, through the
        // min with the text's advance below.
        const int titleWidth = std::max(0, textWidth - (verified ? px(4 + 14) : 0));
        const QString shown = p->fontMetrics().elidedText(title, Qt::ElideRight, titleWidth);
        p->drawText(QRect(textLeft, row.top() + px(9), titleWidth, px(20)), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (verified) {
            const double after = textLeft + std::min(titleWidth, p->fontMetrics().horizontalAdvance(shown));
            // The title line is 20 high and starts at 9, so a rosette of 14 placed 3 lower sits in
            // its middle.
            paintVerifiedRosette(*p, QRectF(after + 4 * k, row.top() + (9 + 3) * k, 14 * k, 14 * k), theme.colors.accent,
                                 theme.colors.onAccent);
        }
        p->setFont(theme.text.chatPreview.font());
        p->setPen(index.data(kOnlineRole).toBool() ? theme.colors.accentText : theme.colors.textSecondary);
        p->drawText(QRect(textLeft, row.top() + px(30), textWidth, px(18)), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(kStatusRole).toString(), Qt::ElideRight, textWidth));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Only the height is asked for, as paint works from the rect the view hands it. rebuild
        // sets the same rowHeight on each item and fitHeight counts with it, so the three have to
        // agree.
        return QSize(0, scaledPixels(view_, kComposerMetrics.forward.rowHeight));
    }

private:
    QWidget* view_;
    std::function<double(const QString&)> picked_;
};

// A chosen chat: its avatar and title on a pill; under the pointer the
// pill turns to the accent and a close mark stands for the avatar. A click
// anywhere on it removes the chat.
class ForwardChip final : public QWidget {
public:
    // A chat with an empty id, or one whose look says saved, gets no Avatar child: paintEvent
    // draws its picture instead. avatar_ stays null for such a chip, so code that uses avatar_ has
    // to check it.
    ForwardChip(const ChatSummary& chat, const QString& title, const ServiceAccountIds& ids,
                GroupRef<MediaOps> media, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), title_(title), onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("forward-chip-") + (chat.id.isEmpty() ? QStringLiteral("saved") : chat.id));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        const ChatAvatarLook look = chatAvatarLook(chat, false, ids);
        saved_ = look.saved || chat.id.isEmpty();
        if (!saved_) {
            // The chat's picture as every avatar loads it.
            avatar_ = new Avatar(look.id, look.name, kComposerMetrics.forward.chipHeight, look.address, this,
                                 std::move(media));
            avatar_->followScale();
            // The avatar covers the chip's left end. Letting mouse events pass through it makes a
            // click there reach the chip's own mouseReleaseEvent.
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar_->move(0, 0);
        }
        // The flow gives it its size hint's box.
        resize(sizeHint());
    }
    bool hovered() const { return hovered_; }
    Avatar* avatar() const { return avatar_; }
    // The width is the round face, a gap of 6, the title up to chipTitleMost, and 12 at the end.
    // paintEvent takes the same 6 and 12 off the width, so both places have to change together.
    // The text is rounded up with 1 to spare, which keeps a title that just fits from being
    // elided.
    QSize sizeHint() const override {
        const Theme& theme = Theme::of(this);
        const int text = int(std::ceil(QFontMetricsF(theme.text.chatPreview.font()).horizontalAdvance(title_))) + 1;
        const auto px = [this](double v) { return scaledPixels(this, v); };
        return {px(kComposerMetrics.forward.chipHeight + 6) + std::min(text, px(kComposerMetrics.forward.chipTitleMost)) + px(12), px(kComposerMetrics.forward.chipHeight)};
    }

protected:
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to fall inside the chip, so pressing it and dragging off leaves the chat
        // chosen.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hovered_ ? theme.colors.accent : theme.colors.searchField);
        const double side = height();  // the chip's height at the scale
        const double k = theme.metrics.appScale();
        p.drawRoundedRect(QRectF(rect()), side / 2.0, side / 2.0);
        const QRectF face(0, 0, side, side);
        // setHovered hides the avatar child while the pointer is over the chip; a child is drawn
        // above its parent and would otherwise cover the close mark painted here.
        if (hovered_) paintGlyph(p, face, Glyph::close, theme.colors.onAccent, 16 * k);
        else if (saved_) paintSavedAvatar(p, face, theme);
        p.setFont(theme.text.chatPreview.font());
        p.setPen(hovered_ ? theme.colors.onAccent : theme.colors.text);
        const int gap = scaledPixels(this, 6);
        const QRect text(int(side) + gap, 0, width() - int(side) - gap - scaledPixels(this, 12), int(side));
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
    }

private:
    void setHovered(bool on) {
        if (hovered_ == on) return;
        hovered_ = on;
        if (avatar_) avatar_->setVisible(!on);
        update();
    }
    QString title_;
    std::function<void()> onClick_;
    Avatar* avatar_ = nullptr;
    bool saved_ = false;
    bool hovered_ = false;
};

// The search field's inside: with nothing chosen a search mark and the
// field across the row; with chats chosen their chips in a wrapping flow
// (8 apart both ways) and the field after them, as wide as its text
// between 42 and 240.
class ChipFlow final : public QWidget {
public:
    // Takes the search field in as a child, so that arrange can place it in the flow's own
    // coordinates next to the chips.
    ChipFlow(QLineEdit* field, QWidget* parent) : QWidget(parent), field_(field) {
        field_->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Plain pointers, in display order, to widgets that ForwardBox creates and deletes.
    // rebuildChips has to replace them in the same pass in which it retires chips, since arrange
    // follows each one.
    std::vector<QWidget*> chips;

    bool hasHeightForWidth() const override { return true; }
    // A dry run of arrange: the same wrapping yields the height, and no child is moved.
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        // The 16 are the margins of 8 on both sides that the box's constructor puts around the
        // select area. This width stands in until the flow has one of its own.
        const int least = scaledPixels(this, kComposerMetrics.forward.boxWidth - 16);
        return {least, heightForWidth(width() > 0 ? width() : least)};
    }
    // resizeEvent alone is not enough: a new chip or a longer text can leave the flow's size as it
    // was, and the children still have to be placed again.
    void relayout() {
        updateGeometry();
        arrange(width(), true);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    void paintEvent(QPaintEvent*) override {
        if (!chips.empty()) return;
        QPainter p(this);
        const double k = Theme::of(this).metrics.appScale();
        paintGlyph(p, QRectF(0, 0, kComposerMetrics.forward.iconSlot * k, kComposerMetrics.forward.chipHeight * k), Glyph::search, Theme::of(this).colors.hint, 20 * k);
    }

private:
    // Lays the chips and then the field from left to right, wrapping as needed, and returns the
    // height used; children move only when apply is set. At scale 1, with a width of 300, a gap of
    // 8 and two chips of 140, the chips sit at 0 and 148, x then stands at 296, and a field of 42
    // wraps to the next line.
    int arrange(int width, bool apply) const {
        // The flow's measures are app pixels, at the scale.
        const auto px = [this](double v) { return scaledPixels(this, v); };
        const int chipHeight = px(kComposerMetrics.forward.chipHeight);
        if (chips.empty()) {
            if (apply) field_->setGeometry(px(kComposerMetrics.forward.iconSlot), 0, std::max(0, width - px(kComposerMetrics.forward.iconSlot)), chipHeight);
            return chipHeight;
        }
        int x = 0;
        int y = 0;
        auto put = [&](QWidget* w, int itemWidth) {
            // An item at the start of a line never wraps, so one wider than the flow leaves no
            // empty line behind; it is cut to the width when placed.
            if (x > 0 && x + itemWidth > width) {
                x = 0;
                y += chipHeight + px(kComposerMetrics.forward.chipGap);
            }
            if (apply) w->setGeometry(x, y, std::min(itemWidth, width), chipHeight);
            x += itemWidth + px(kComposerMetrics.forward.chipGap);
        };
        for (QWidget* chip : chips) put(chip, chip->sizeHint().width());
        // The field is as wide as its text, or its placeholder while empty, plus 12 of room. Text
        // beyond fieldMost scrolls inside the field.
        const int text = field_->fontMetrics().horizontalAdvance(
            field_->text().isEmpty() ? field_->placeholderText() : field_->text());
        put(field_, std::clamp(text + px(12), px(kComposerMetrics.forward.fieldLeast), px(kComposerMetrics.forward.fieldMost)));
        return y + chipHeight;
    }
    QLineEdit* field_;
};

// One line of title that ends in an ellipsis when it does not fit.
class ElidedTitle final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // QLabel would clip a long text. Eliding at paint time follows the width at hand, and text()
    // keeps the full title.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// A flat text button of the box: 34 high, 15 on each side, in the accent;
// under the pointer or pressed a faint accent wash with corners of radius 4.
class BoxButton final : public QPushButton {
public:
    BoxButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        // WA_Hover has the button repainted when the pointer enters or leaves, which paintEvent
        // needs because it reads underMouse to decide on the wash.
        setAttribute(Qt::WA_Hover);
        setFlat(true);
    }
    // The label's font, 14 at the scale of the theme in force.
    void restyle(const Theme& theme) { setFont(theme.text.dialogButton.withSize(kComposerMetrics.forward.buttonFont * theme.metrics.appScale()).font()); }
    // Measured with the button's current font, so restyle has to have run for the width to suit
    // the scale. minimumSizeHint returns the same size, which keeps a layout from squeezing the
    // label.
    QSize sizeHint() const override {
        const int text = QFontMetrics(font()).horizontalAdvance(this->text());
        return {text + 2 * scaledPixels(this, kComposerMetrics.forward.buttonSide), scaledPixels(this, kComposerMetrics.forward.buttonHeight)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor wash = theme.colors.accent;
            wash.setAlphaF(isDown() ? 0.16f : 0.08f);
            const double r = kComposerMetrics.forward.buttonRadius * theme.metrics.appScale();
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawRoundedRect(QRectF(rect()), r, r);
        }
        p.setFont(font());
        p.setPen(theme.colors.accentText);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The comment under the list while choosing: a borderless field of one to
// three lines (36 to 72 high) inset by 5 on every side. It opens and closes
// over 150 ms with its field anchored at the top, at once when power saving
// has turned motion off.
class ForwardBox::Comment final : public QWidget {
public:
    // Starts hidden with a height of 0 until reveal opens it. field_ is created before anything
    // can call fit or place, as both use it without a check.
    Comment(std::shared_ptr<AnimationTicker> ticker, const QString& hint, QWidget* parent)
        : QWidget(parent), ticker_(std::move(ticker)) {
        setObjectName(QStringLiteral("forward-comment-bar"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        field_ = new QPlainTextEdit(this);
        field_->setObjectName(QStringLiteral("forward-comment"));
        field_->setFrameShape(QFrame::NoFrame);
        field_->setPlaceholderText(hint);
        field_->setTabChangesFocus(true);
        field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(field_, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        setFixedHeight(0);
        hide();
    }
    QPlainTextEdit* field() const { return field_; }
    // Tells where the strip is heading, not how far it has come: it is true as soon as
    // reveal(true) sets the target, even while openness is still 0.
    bool opening() const { return target_ > 0.5; }
    double openness() const { return shown_; }

    // The field's height for its lines, between its bounds.
    int fieldHeight() const {
        // The document of a QPlainTextEdit reports its height in lines, not pixels, so the count
        // is multiplied by the line spacing. With a line of 18 and a margin of 9, one line gives
        // 18 + 18 = 36 and three lines give 54 + 18 = 72.
        const int line = field_->fontMetrics().lineSpacing();
        const int lines = std::max(1, int(std::lround(field_->document()->size().height())));
        const int pad = 2 * int(std::lround(field_->document()->documentMargin()));
        return std::clamp(lines * line + pad, scaledPixels(this, kComposerMetrics.forward.commentLeast), scaledPixels(this, kComposerMetrics.forward.commentMost));
    }
    int fullHeight() const { return fieldHeight() + 2 * scaledPixels(this, kComposerMetrics.forward.commentInset); }

    void reveal(bool on) {
        const double target = on ? 1 : 0;
        // Nothing is left to do when the strip is at the target or already on its way there. A
        // change of mind halfway gets past this line and only turns target_ round; the running
        // listener then heads back from the present openness.
        if (target == target_ && (frames_.active() || shown_ == target)) return;
        target_ = target;
        if (on) show();
        // With motion off, or before the box is on screen, no motion.
        if (!PowerSavingScope::chatMotionOf(this) || !window()->isVisible()) {
            frames_ = {};
            shown_ = target_;
            apply();
            return;
        }
        // The subscription lasts only as long as a motion: step drops it on reaching the target,
        // so a resting strip takes no frames.
        if (!frames_.active()) frames_ = ticker_->listen([this](double ms) { step(ms); });
    }
    // Has to run after a change of text, font or scale, since the margin comes from the line
    // spacing and the least height: 36 with a line of 18 gives 9. The margin is set before
    // fieldHeight is read, because fieldHeight counts it at the top and at the bottom.
    void fit() {
        const int line = field_->fontMetrics().lineSpacing();
        // One line sits in the middle of the least height.
        field_->document()->setDocumentMargin(std::max(0, (scaledPixels(this, kComposerMetrics.forward.commentLeast) - line) / 2));
        const int most = scaledPixels(this, kComposerMetrics.forward.commentMost);
        // While the field can still grow, its scroll bar stays off; from the most height on, the
        // bar appears if the text needs it.
        field_->setVerticalScrollBarPolicy(fieldHeight() >= most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        apply();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Openness moves by the frame's part of the whole motion: if that is 150 ms, a frame of 15 ms
    // adds or takes 0.1. At the end min or max returns the target itself, so the exact comparison
    // below comes true in spite of rounding.
    void step(double ms) {
        const double delta = ms / kComposerMetrics.forward.commentMotionMs;
        shown_ = target_ > shown_ ? std::min(target_, shown_ + delta) : std::max(target_, shown_ - delta);
        if (shown_ == target_) frames_ = {};
        apply();
    }
    void apply() {
        setFixedHeight(int(std::lround(fullHeight() * shown_)));
        // Both values are tested because a strip that has only begun to open may also stand at 0;
        // its target of 1 keeps it shown.
        if (shown_ <= 0 && target_ <= 0) hide();
        place();
    }
    // The field keeps its full height at the top; the strip's height cuts it.
    void place() {
        const int inset = scaledPixels(this, kComposerMetrics.forward.commentInset);
        field_->setGeometry(inset, inset, std::max(0, width() - 2 * inset), fieldHeight());
    }

    std::shared_ptr<AnimationTicker> ticker_;
    QPlainTextEdit* field_ = nullptr;
    Subscription frames_;
    double shown_ = 0;
    double target_ = 0;
};

// The list's edges: a 1-high divider at the top while the list is scrolled
// from its start (only without the tab strip) and at the foot while rows lie
// below. Laid over the list; the pointer passes through.
class ForwardBox::Edges final : public QWidget {
public:
    explicit Edges(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("forward-edges"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool top = false;
    bool bottom = false;
    // Returns whether anything changed and repaints only then, as measureEdges calls it for each
    // step of scrolling.
    bool set(bool t, bool b) {
        if (t == top && b == bottom) return false;
        top = t;
        bottom = b;
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor line = Theme::of(this).colors.divider;
        if (top) p.fillRect(QRect(0, 0, width(), 1), line);
        if (bottom) p.fillRect(QRect(0, height() - 1, width(), 1), line);
    }
};

// The tab strip's measures: its height, a tab's height and its sides, the
// title's top and the ends' space.

ForwardBoxTabs::ForwardBoxTabs(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// current_ stays -1 when no tab has the given id, and then no title is marked. New titles can
// shorten the strip, so the old offset is clamped to the new range. The font has to be set
// beforehand, since the widths are measured with it.
void ForwardBoxTabs::setTabs(std::vector<Tab> tabs, const QString& current) {
    tabs_ = std::move(tabs);
    current_ = -1;
    for (int i = 0; i < tabCount(); ++i)
        if (tabs_[std::size_t(i)].id == current) current_ = i;
    offset_ = std::clamp(offset_, 0, scrollRange());
    setFixedHeight(scaledPixels(this, kComposerMetrics.forward.stripHeight));
    update();
}

// Adds up the titles before tab i and takes off the scroll offset, so the rect is in widget
// coordinates. With ends of 10, sides of 9, an offset of 0 and a first title 30 wide, tab 0 is 48
// wide from 10 and tab 1 starts at 58. An index out of range gives a null rect.
QRect ForwardBoxTabs::tabRect(int i) const {
    if (i < 0 || i >= tabCount()) return {};
    const QFontMetrics metrics(font());
    const int side = scaledPixels(this, kComposerMetrics.forward.tabSide);
    int x = scaledPixels(this, kComposerMetrics.forward.stripEnds) - offset_;
    for (int j = 0; j < i; ++j) x += metrics.horizontalAdvance(tabs_[std::size_t(j)].title) + 2 * side;
    return {x, 0, metrics.horizontalAdvance(tabs_[std::size_t(i)].title) + 2 * side, scaledPixels(this, kComposerMetrics.forward.tabHeight)};
}

int ForwardBoxTabs::tabAt(QPoint at) const {
    for (int i = 0; i < tabCount(); ++i)
        if (tabRect(i).contains(at)) return i;
    return -1;
}

QColor ForwardBoxTabs::titleColor(int i) const {
    const Theme& theme = Theme::of(this);
    return i == current_ ? theme.colors.accentText : theme.colors.textSecondary;
}

// QRect::right is the last pixel inside, hence the 1. The offset is added back because tabRect
// took it off, which makes the width independent of how far the strip is scrolled.
int ForwardBoxTabs::contentWidth() const {
    if (tabs_.empty()) return 0;
    return tabRect(tabCount() - 1).right() + 1 + offset_ + scaledPixels(this, kComposerMetrics.forward.stripEnds);
}

int ForwardBoxTabs::scrollRange() const { return std::max(0, contentWidth() - width()); }

QSize ForwardBoxTabs::sizeHint() const { return {contentWidth(), scaledPixels(this, kComposerMetrics.forward.stripHeight)}; }
QSize ForwardBoxTabs::minimumSizeHint() const { return {0, scaledPixels(this, kComposerMetrics.forward.stripHeight)}; }

void ForwardBoxTabs::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme.colors.divider);
    p.setFont(font());
    const int titleTop = scaledPixels(this, kComposerMetrics.forward.tabTitleTop);
    const int side = scaledPixels(this, kComposerMetrics.forward.tabSide);
    for (int i = 0; i < tabCount(); ++i) {
        const QRect box = tabRect(i);
        // Tabs scrolled out of view are skipped one by one and the loop goes on, as later tabs may
        // be in view again.
        if (box.right() < 0 || box.left() > width()) continue;
        p.setPen(titleColor(i));
        p.drawText(box.adjusted(side, titleTop, -side, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   tabs_[std::size_t(i)].title);
        if (i == current_) {
            const double k = theme.metrics.appScale();
            const double bar = kComposerMetrics.forward.tabBarHeight * k;
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            // The bar stands on the tab's lower edge: box.bottom is the last pixel inside, so the
            // edge itself is one further, and the bar's height is measured up from there.
            p.drawRoundedRect(QRectF(box.left(), box.bottom() + 1 - bar, box.width(), bar), kComposerMetrics.forward.tabBarRadius * k,
                              kComposerMetrics.forward.tabBarRadius * k);
        }
    }
}

void ForwardBoxTabs::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int i = tabAt(event->position().toPoint());
    if (i >= 0) Q_EMIT tabClicked(tabs_[std::size_t(i)].id);
}

void ForwardBoxTabs::wheelEvent(QWheelEvent* event) {
    const int range = scrollRange();
    // With all tabs in view there is nothing to scroll, and the ignored event can go on to the
    // parent.
    if (range <= 0) {
        event->ignore();
        return;
    }
    // Sideways by the horizontal delta, else by the vertical one.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas are used as they come; otherwise a wheel notch of 120 moves 40 app pixels.
    // Multiplying before dividing keeps small angles: at scale 1 an angle of 15 gives 15 * 40 /
    // 120 = 5, whereas 15 / 120 alone would be 0.
    int delta = 0;
    if (!pixels.isNull()) delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    else delta = (angle.x() != 0 ? angle.x() : angle.y()) * scaledPixels(this, 40) / 120;
    // A positive delta is a turn towards the start, so it lowers the offset.
    offset_ = std::clamp(offset_ - delta, 0, range);
    update();
    event->accept();
}

// A wider strip has less to scroll, and an offset beyond the new range would leave a gap after the
// last tab.
void ForwardBoxTabs::resizeEvent(QResizeEvent*) { offset_ = std::clamp(offset_, 0, scrollRange()); }

// Builds the widgets from top to bottom, then wires picking_, subscribes to the feeds and ends
// with restyleBox and rebuild, which need the widgets in place. The callback given to picking_
// copies the chat list reference from uses_, as uses has been moved from, so uses_ has to be
// initialised before picking_.
ForwardBox::ForwardBox(Uses uses, bool many, QWidget* parent)
    : QDialog(parent), uses_(std::move(uses)),
      picking_(many, [chats = uses_.chatList]() { return chats->openSavedMessages(); }), many_(many) {
    setObjectName(QStringLiteral("forward-box"));
    dressPopup(this, PopupPlace::centred, kComposerMetrics.forward.boxRadius * interfaceScaleOf(parent));
    // A window does not take its parent's language by itself.
    if (parent) setLocale(parent->locale());
    const AppLocalizations l10n = AppLocalizations::of(this);
    setScaledFixedWidth(this, kComposerMetrics.forward.boxWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar: one line, 48 high.
    title_ = new ElidedTitle(l10n.text("forwardBoxTitle"), this);
    title_->setObjectName(QStringLiteral("forward-title"));
    setScaledFixedHeight(title_, kComposerMetrics.forward.titleHeight);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // a long title elides, it does not widen
    auto* titleRow = new QHBoxLayout;
    setScaledMargins(this, titleRow, QMarginsF(16, 0, 16, 0));
    titleRow->addWidget(title_);
    column->addLayout(titleRow);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("forward-search"));
    search_->setPlaceholderText(l10n.text("forwardBoxSearch"));
    search_->setClearButtonEnabled(true);
    // The field's own clear button speaks the app's word for it.
    for (QAction* action : search_->findChildren<QAction*>())
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction")) action->setToolTip(l10n.text("msgActionDelete"));
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &ForwardBox::searched);
    // The field with the chosen chats' chips before it; it scrolls past 104 high.
    select_ = new QScrollArea(this);
    select_->setObjectName(QStringLiteral("forward-select"));
    select_->setFrameShape(QFrame::NoFrame);
    select_->setWidgetResizable(false);  // the flow is sized by its chips (placeField)
    select_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    select_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flow_ = new ChipFlow(search_, select_);
    select_->setWidget(flow_);
    select_->installEventFilter(this);
    auto* selectRow = new QVBoxLayout;
    setScaledMargins(this, selectRow, QMarginsF(8, 6, 8, 6));
    selectRow->addWidget(select_);
    column->addLayout(selectRow);
    connect(search_, &QLineEdit::textChanged, this, [this] { placeField(); });

    tabs_ = new ForwardBoxTabs(this);
    tabs_->setObjectName(QStringLiteral("forward-tabs"));
    connect(tabs_, &ForwardBoxTabs::tabClicked, this, [this](const QString& id) { selectTab(id); });
    column->addWidget(tabs_);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("forward-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    // Scrolled by pixels, and never by the pointer lighting a row.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setAutoScroll(false);
    // A click on a row leaves the focus in the search field (or the comment), so typing goes there.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The delegate asks for the share at each paint, so movePicked only has to change picked_ and
    // repaint the viewport.
    list_->setItemDelegate(new RowPainter(list_, [this](const QString& key) { return pickedShare(key); }));
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < int(rows_.size())) tap(rows_[std::size_t(row)]);
    });
    // The pointer sets the same highlight_ that the arrow keys move, so the keys carry on from the
    // row last pointed at. The signal depends on the mouse tracking turned on above.
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        highlight_ = list_->row(item);
        list_->setCurrentRow(*highlight_);
    });
    connect(list_, &QWidget::customContextMenuRequested, this, &ForwardBox::rowMenu);
    // The edges follow every scroll and every change of the list's reach.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { measureEdges(); });
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { measureEdges(); });
    column->addWidget(list_, 1);
    edges_ = new Edges(list_);

    auto* empty = new QLabel(l10n.text("forwardBoxEmpty"), this);
    empty->setObjectName(QStringLiteral("forward-empty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette quiet = empty->palette();
    quiet.setColor(QPalette::WindowText, Theme::of(parent ? parent : this).colors.textSecondary);
    empty->setPalette(quiet);
    empty_ = empty;
    // Has the same stretch as list_. rebuild shows exactly one of the two, and that one fills the
    // middle of the box.
    column->addWidget(empty_, 1);

    comment_ = new Comment(uses_.ticker, l10n.text("forwardBoxComment"), this);
    comment_->field()->installEventFilter(this);
    column->addWidget(comment_);

    // The buttons at the right: Cancel (or Back in a forum), then Send while choosing.
    auto* buttons = new QHBoxLayout;
    const double inset = kComposerMetrics.forward.buttonsInset;
    setScaledMargins(this, buttons, QMarginsF(6, inset, inset, inset));
    setScaledSpacing(this, buttons, kComposerMetrics.forward.buttonGap);
    buttons->addStretch(1);
    cancel_ = new BoxButton(l10n.text("forwardBoxCancel"), this);
    cancel_->setObjectName(QStringLiteral("forward-cancel"));
    // One button cancels the box or leaves a forum. rebuild picks its label by the same test of
    // picking_.forum, so label and action stay in step.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (picking_.forum) back();
        else reject();
    });
    buttons->addWidget(cancel_);
    sendButton_ = new BoxButton(l10n.text("forwardBoxSend"), this);
    sendButton_->setObjectName(QStringLiteral("forward-send-button"));
    connect(sendButton_, &QPushButton::clicked, this, &ForwardBox::send);
    buttons->addWidget(sendButton_);
    column->addLayout(buttons);

    picking_.onChanged = [this] { rebuild(); };
    picking_.onFinished = [this](ForwardChoice choice) {
        // accept closes the dialog, so the result is stored first for showForwardBox to read.
        result_ = std::move(choice);
        accept();
    };
    picking_.onError = [this](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ChatException& e) {
            showChatError(this, e.error(), e.retryAfter());
        }
    };

    chatsFeed_ = uses_.chatList->watchChats();
    chatsSub_ = chatsFeed_->listen([this](const ChatRows& rows) {
        chats_ = rows;
        rebuild();
    });
    // Without a folder source nothing fills folders_ here, so the strip holds the single tab for
    // all chats, and rebuild keeps it hidden.
    if (uses_.folders)
        foldersSub_ = uses_.folders->shown().listen([this](const ChatFolders& folders) {
            folders_ = folders;
            rebuild();
        });
    auto verifiedChanged = [this](const AsyncValue<std::set<QString>>& people) {
        // While there is no value, nobody counts as verified and no row wears the rosette.
        verified_ = people.value().value_or(std::set<QString>{});
        rebuild();
    };
    verifiedWatch_ = uses_.verifiedPeople.follow(verifiedChanged);
    // The box keeps within the window as it is resized.
    if (parent) parent->window()->installEventFilter(this);
    // Fonts go in first, as rebuild measures the tab titles and the search field with them.
    restyleBox();
    rebuild();
    search_->setFocus();
}

// Gives the children their palettes and fonts from the parent's theme, or from the box's own when
// there is no parent. comment_->fit follows the font change, because its margin and height derive
// from the line spacing.
void ForwardBox::restyleBox() {
    // The fields and the list in the theme's colours, readable on the night theme.
    const Theme& theme = Theme::of(parentWidget() ? parentWidget() : this);
    const QFont rows = theme.text.menuItem.font();
    for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(list_), static_cast<QWidget*>(tabs_),
                       static_cast<QWidget*>(comment_->field()), static_cast<QWidget*>(title_)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, theme.colors.sheetBackground);
        p.setColor(QPalette::Window, theme.colors.sheetBackground);
        p.setColor(QPalette::Text, theme.colors.text);
        p.setColor(QPalette::WindowText, theme.colors.text);
        p.setColor(QPalette::ButtonText, theme.colors.textSecondary);
        p.setColor(QPalette::PlaceholderText, theme.colors.hint);
        p.setColor(QPalette::Highlight, theme.colors.rowHover);
        p.setColor(QPalette::HighlightedText, theme.colors.text);
        w->setPalette(p);
    }
    QPalette area = select_->palette();
    area.setColor(QPalette::Window, theme.colors.sheetBackground);
    select_->setPalette(area);
    select_->viewport()->setPalette(area);
    flow_->setPalette(area);
    list_->setFont(rows);
    title_->setFont(theme.text.dialogTitle.withSize(16 * theme.metrics.appScale()).font());
    // The search text, the comment and their placeholders in the theme's search style, at its scale.
    TextStyle searchStyle = theme.text.searchText;
    searchStyle.letterSpacing = 0;
    search_->setFont(searchStyle.font());
    comment_->field()->setFont(searchStyle.font());
    comment_->fit();
    tabs_->setFont(rows);
    // The casts rely on the constructor making both buttons as BoxButton; a different kind of
    // button there would need a change here.
    static_cast<BoxButton*>(cancel_)->restyle(theme);
    static_cast<BoxButton*>(sendButton_)->restyle(theme);
    list_->setAutoFillBackground(true);
    list_->viewport()->setAutoFillBackground(true);
    search_->setFrame(false);
}

void ForwardBox::paintEvent(QPaintEvent*) {
    // The panel's background with corners of radius 8.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const double r = kComposerMetrics.forward.boxRadius * theme.metrics.appScale();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.sheetBackground);
    p.drawRoundedRect(QRectF(rect()), r, r);
}

bool ForwardBox::commentShown() const { return comment_->opening(); }

void ForwardBox::measureEdges() {
    // The scroll bar's signals are connected before edges_ is created, so a call can come while
    // there is none.
    if (!edges_) return;
    edges_->setGeometry(list_->rect());
    edges_->raise();
    const QScrollBar* bar = list_->verticalScrollBar();
    const bool any = !rows_.empty();
    // isVisibleTo answers as if the box were on screen, so the result also holds before it opens.
    // With the tab strip in view no top line is drawn, as the strip paints a divider along its own
    // foot.
    const bool top = any && !tabs_->isVisibleTo(this) && bar->value() > bar->minimum();
    const bool bottom = any && bar->value() < bar->maximum();
    edges_->set(top, bottom);
}

ForwardBox::~ForwardBox() = default;

// Names a row by its chat, with an empty id read as the saved messages. The same key joins the
// list item, the entry in picked_ and the chip, so all three have to take it from here.
QString ForwardBox::rowKey(const ChatSummary& chat) {
    return QStringLiteral("forward-chat-") + (chat.id.isEmpty() ? QStringLiteral("saved") : chat.id);
}

// An entry of picked_ holds the share drawn now and the share it is moving to. A key that was
// never listed reads as 0, not chosen.
double ForwardBox::pickedShare(const QString& key) const {
    auto it = picked_.find(key);
    return it == picked_.end() ? 0.0 : it->second.first;
}

// Brings the drawn shares to their targets. One listener serves all rows and reads the targets
// anew on each frame, so a change during a motion needs no second listener. It is dropped once no
// share differs from its target.
void ForwardBox::movePicked() {
    const bool moving = std::any_of(picked_.begin(), picked_.end(),
                                    [](const auto& e) { return e.second.first != e.second.second; });
    if (!moving) {
        pickFrames_ = {};
        return;
    }
    // With motion off, or off screen, the rows take their look at once.
    if (!PowerSavingScope::chatMotionOf(this) || !window()->isVisible()) {
        for (auto& [key, share] : picked_) share.first = share.second;
        pickFrames_ = {};
        return;
    }
    if (pickFrames_.active()) return;
    pickFrames_ = uses_.ticker->listen([this](double ms) {
        // The step depends on elapsed time, not on the number of frames: if pickMotionMs is 120, a
        // frame of 12 ms moves a share by 0.1. min or max then stops it exactly on the target,
        // which the comparison for done needs.
        const double step = ms / kComposerMetrics.forward.pickMotionMs;
        bool done = true;
        for (auto& [key, share] : picked_) {
            auto& [now, target] = share;
            now = target > now ? std::min(target, now + step) : std::max(target, now - step);
            done = done && now == target;
        }
        list_->viewport()->update();
        if (done) pickFrames_ = {};
    });
}

bool ForwardBox::rowVerified(int i) const {
    QListWidgetItem* item = list_->item(i);
    return item && item->data(kVerifiedRole).toBool();
}

QListWidgetItem* ForwardBox::itemOf(const QString& key) const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kKeyRole).toString() == key) return list_->item(i);
    return nullptr;
}

// Derives what is shown from picking_ and the feeds. The order matters: the tab is settled first
// because the rows depend on it, rows_ is complete before items are made from it, and the height
// and the edges come last, when the row count and the strip's visibility are known.
void ForwardBox::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // A tab whose folder went falls back to all chats.
    const bool known = std::any_of(folders_.folders.begin(), folders_.folders.end(),
                                   [&](const ChatFolder& f) { return f.id == picking_.tab; });
    if (!known) picking_.tab = QStringLiteral("all");
    auto titleOf = [&l10n](const ChatSummary& c) { return chatTitle(l10n, c); };
    // The rows have three sources: the topics of an open forum, filtered by the query; the current
    // tab's chats when there is no query; otherwise a search over targets fetched without the tab,
    // so the tab does not narrow it.
    if (picking_.forum) rows_ = forwardSearch(forwardTopics(chats_, picking_.forum->id), picking_.searchText, titleOf);
    else if (picking_.searchText.trimmed().isEmpty()) rows_ = forwardTargets(chats_, folders_, picking_.tab);
    else rows_ = forwardSearch(forwardTargets(chats_, folders_), picking_.searchText, titleOf);
    // The highlight is a row number, so it is dropped when too few rows remain: 5 goes when only
    // rows 0 to 4 are left.
    if (highlight_ && *highlight_ >= int(rows_.size())) highlight_.reset();

    // The tabs: all chats, then one per folder; only with two or more, no query and no forum.
    std::vector<ForwardBoxTabs::Tab> tabs{{QStringLiteral("all"), l10n.text("forwardBoxAll")}};
    for (const ChatFolder& f : folders_.folders) tabs.push_back({f.id, folderName(l10n, f)});
    tabs_->setTabs(std::move(tabs), picking_.tab);
    tabs_->setVisible(tabs_->tabCount() >= 2 && picking_.searchText.trimmed().isEmpty() && !picking_.forum);

    const QDateTime now = uses_.clock->now();
    const ServiceAccountIds ids = uses_.serviceAccounts();
    const std::shared_ptr<AvatarCache> avatars = uses_.avatars;
    // rows_ is already the new list while the items are still the old ones. With the list's
    // signals blocked, no handler can pair an old item's row with a new chat.
    QSignalBlocker quietList(list_);
    // Rows built again stay where the user scrolled them.
    const int scrolled = list_->verticalScrollBar()->value();
    list_->clear();
    for (const ChatSummaryPtr& c : rows_) {
        const bool chosen = picking_.isChosen(*c);
        const ForwardRowStatus status = forwardRowStatus(l10n, *c, now, std::nullopt, ids);
        auto* item = new QListWidgetItem(chatTitle(l10n, *c), list_);
        item->setData(kKeyRole, rowKey(*c));
        // The same face the chat list and the chips show: its colour slot,
        // initials and, once loaded anywhere, its picture.
        const ChatAvatarLook look = chatAvatarLook(*c, false, ids);
        item->setData(kIdRole, look.id);
        item->setData(kFaceRole, look.name);
        if (look.address && avatars) {
            const int side = avatarDecodeSide(kComposerMetrics.forward.avatar, devicePixelRatioF());
            if (auto picture = avatars->decoded(*look.address, side)) {
                item->setData(kPictureRole, *picture);
            } else if (avatars->bytes(*look.address) && decodesAsked_.insert(*look.address).second) {
                // Loaded for another view at another size: decoded for the
                // rows off the UI thread, then the rows are built again.
                QPointer<ForwardBox> self(this);
                // decodesAsked_ lets each address be asked for once in the life of the box.
                // Without it, a rebuild that still found no decoded picture would ask again, and
                // the answer would bring on the next rebuild.
                avatars->decode(*look.address, side, [self](std::optional<QImage> image) {
                    if (!self || !image) return;
                    // Queued, so the rebuild runs from the box's event loop and not inside the
                    // decode's callback, where it could cut into a rebuild under way.
                    QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
                });
            }
        }
        item->setData(kStatusRole, status.line);
        item->setData(kOnlineRole, status.online);
        item->setData(kChosenRole, chosen);
        item->setData(kSavedRole, c->isSaved || c->id.isEmpty());
        item->setData(kVerifiedRole, chatWearsVerifiedBadge(*c, verified_, ids));
        const QString key = rowKey(*c);
        // A row seen for the first time takes its look at once; a change moves.
        auto share = picked_.try_emplace(key, chosen ? 1.0 : 0.0, chosen ? 1.0 : 0.0).first;
        // For a row already known only the target changes. A chat at 0, 0 that has just been
        // chosen becomes 0, 1, and movePicked below carries the first value up to the second.
        share->second.second = chosen ? 1.0 : 0.0;
        item->setSizeHint(QSize(0, scaledPixels(this, kComposerMetrics.forward.rowHeight)));
    }
    if (highlight_) list_->setCurrentRow(*highlight_);
    movePicked();
    // The layout is forced now because a cleared list has no scroll range until its new rows are
    // laid out; a position restored before that would be cut back to the top.
    list_->doItemsLayout();
    list_->verticalScrollBar()->setValue(scrolled);
    rebuildChips();
    list_->setVisible(!rows_.empty());
    empty_->setVisible(rows_.empty());

    const bool choosing = picking_.choosing();
    comment_->reveal(choosing);
    sendButton_->setVisible(choosing);
    cancel_->setText(l10n.text(picking_.forum ? "forwardBoxBack" : "forwardBoxCancel"));
    cancel_->updateGeometry();
    // "No chats found" stands 24 below the list's top.
    empty_->setContentsMargins(0, scaledPixels(this, 24), 0, 0);
    fitHeight();
    measureEdges();
}

// Sets the height from the title, the list and the button row. The search area, the tab strip and
// the comment are not in the sum, so when shown they take their room from the list, which has the
// column's stretch. With a parent, the box also stays at least 20 app pixels lower than the window
// is high.
void ForwardBox::fitHeight() {
    // The list grows with its rows up to its bounds, never past the window.
    const int n = int(rows_.size());
    // If rowHeight is 56 and listPad 4, three rows ask for 168 + 8 = 176, which is then held
    // between listMin and listMax.
    const double list = std::clamp(double(kComposerMetrics.forward.rowHeight) * n + 2 * kComposerMetrics.forward.listPad, double(kComposerMetrics.forward.listMin), double(kComposerMetrics.forward.listMax));
    int height = scaledPixels(this, list + kComposerMetrics.forward.titleHeight + 2 * kComposerMetrics.forward.buttonsInset + kComposerMetrics.forward.buttonHeight);
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
        height = std::min(height, top->height() - scaledPixels(this, 20));
    // A very low window can make the difference above zero or negative, so at least 1 is kept.
    setFixedHeight(std::max(height, 1));
}

std::vector<QWidget*> ForwardBox::chips() const {
    std::vector<QWidget*> out;
    for (const auto& [key, chip] : chips_) out.push_back(chip);
    return out;
}

// Matches the chips to picking_.chosen by key, in its order. Chips of chats still chosen move from
// chips_ to kept with their widget, and so keep a loaded picture and the hover state. What is left
// in chips_ after the loop is no longer chosen.
void ForwardBox::rebuildChips() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const ServiceAccountIds ids = uses_.serviceAccounts();
    std::vector<std::pair<QString, QWidget*>> kept;
    for (const ChatSummaryPtr& c : picking_.chosen) {
        const QString key = rowKey(*c);
        auto it = std::find_if(chips_.begin(), chips_.end(), [&](const auto& e) { return e.first == key; });
        if (it != chips_.end()) {
            kept.push_back(*it);
            chips_.erase(it);
            continue;
        }
        // A click removes the chip's chat, after the click has ended.
        auto* chip = new ForwardChip(*c, chatTitle(l10n, *c), ids, uses_.media, [this, c] {
            QPointer<ForwardBox> self(this);
            QMetaObject::invokeMethod(this, [self, c] {
                if (self) self->toggle(c);
            }, Qt::QueuedConnection);
        }, flow_);
        chip->show();
        kept.emplace_back(key, chip);
    }
    // Chips of chats no longer chosen go once their events are done.
    for (const auto& [key, chip] : chips_) {
        chip->hide();
        chip->deleteLater();
    }
    chips_ = std::move(kept);
    // The flow's old vector still names the chips handed to deleteLater, so it is replaced before
    // placeField has the flow arrange its children again.
    static_cast<ChipFlow*>(flow_)->chips = chips();
    placeField();
}

// Sizes the flow and the scroll area around it. The first measure uses the full width; if the flow
// is then taller than selectMost, the scroll bar is turned on and the flow is measured again in
// the narrower width beside it, which can add a line. The bar is forced on or off, so its width is
// known here.
void ForwardBox::placeField() {
    auto* flow = static_cast<ChipFlow*>(flow_);
    const int most = scaledPixels(this, kComposerMetrics.forward.selectMost);
    const bool scrolls = flow->heightForWidth(std::max(1, select_->width())) > most;
    select_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls ? select_->verticalScrollBar()->sizeHint().width() : 0;
    const int width = std::max(1, select_->width() - bar);
    const int height = flow->heightForWidth(width);
    flow->resize(width, height);
    flow->relayout();
    // A changed height sends a resize through eventFilter back to this method. That pass arrives
    // at the same width and height, and so it ends there.
    select_->setFixedHeight(std::min(height, most));
    search_->setClearButtonEnabled(chips_.empty());
    // The field stays in view as the flow grows.
    if (search_->hasFocus()) select_->ensureWidgetVisible(search_, 0, 0);
}

// Compares trimmed text, so a space typed at the end neither searches again nor loses the
// highlight. For a new query the highlight goes, as its row number would point into other results.
void ForwardBox::searched(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == picking_.searchText) return;
    highlight_.reset();
    list_->scrollToTop();
    picking_.search(trimmed);
}

// The sizes are compared because the same call can add or remove the chat. After an addition the
// query is cleared, which runs searched with an empty text. Once nothing is chosen the comment
// closes, so the focus goes back to the search field.
void ForwardBox::toggle(const ChatSummaryPtr& chat) {
    const std::size_t before = picking_.chosen.size();
    picking_.toggle(chat);
    if (picking_.chosen.size() > before && !search_->text().isEmpty()) search_->clear();
    if (!picking_.choosing()) search_->setFocus();
}

// Handles a click or Return on a row. A forum tapped while chats are chosen takes neither branch
// and reaches picking_.tapped, as does a plain chat with none chosen. chat may refer into rows_,
// which a rebuild replaces, so it is not read here after a call into picking_.
void ForwardBox::tap(const ChatSummaryPtr& chat) {
    if (!chat) return;
    // While choosing a click toggles; with nothing chosen a forum opens or the chat finishes.
    if (chat->isForum && !picking_.choosing()) {
        highlight_.reset();
        list_->scrollToTop();
        picking_.openForum(chat);
        // With the signals blocked, clear empties the field without running searched, and picking_
        // is not changed a second time.
        QSignalBlocker quiet(search_);
        search_->clear();
        return;
    }
    if (picking_.choosing() && !chat->isForum) {
        toggle(chat);
        return;
    }
    picking_.tapped(chat);
}

// Row numbers and scroll position belong to the tab being left, so both are reset before picking_
// changes.
void ForwardBox::selectTab(const QString& id) {
    highlight_.reset();
    list_->scrollToTop();
    picking_.selectTab(id);
}

// Reached from the button and from Return in the comment. The comment field may still hold the
// focus as the choice ends, and the check stops a send with nothing chosen.
void ForwardBox::send() {
    if (!picking_.choosing()) return;
    picking_.send(comment_->field()->toPlainText());
}

void ForwardBox::back() {
    highlight_.reset();
    picking_.leaveForum();
    QSignalBlocker quiet(search_);
    search_->clear();
}

// Forums, and the topics within one, cannot join a choice of several. For them the row menu stays
// closed and Ctrl+click acts as a plain click.
bool ForwardBox::choosable(const ChatSummary& chat) const { return many_ && !picking_.forum && !chat.isForum; }

void ForwardBox::rowMenu(const QPoint& at) {
    QListWidgetItem* item = list_->itemAt(at);
    if (!item) return;
    // Held by value: the menu's exec runs an event loop of its own, in which a feed can rebuild
    // rows_, and the row number would then no longer lead to this chat.
    const ChatSummaryPtr chat = rows_[std::size_t(list_->row(item))];
    if (!choosable(*chat) || picking_.isChosen(*chat)) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("forward-row-menu"));
    const Theme& theme = Theme::of(this);
    QAction* select = menu.addAction(glyphIcon(Glyph::check_circle_outline, theme.colors.text, 20 * theme.metrics.appScale()),
                                     AppLocalizations::of(this).text("forwardBoxSelect"));
    QPointer<ForwardBox> self(this);
    if (menu.exec(list_->viewport()->mapToGlobal(at)) == select && self) toggle(chat);
}

// With no highlight, a step down starts from -1 and lands on row 0, and a step up starts from n
// and lands on n - 1. The clamp stops at both ends and does not wrap round.
void ForwardBox::move(int delta) {
    const int n = int(rows_.size());
    if (n == 0) return;
    const int start = highlight_ ? *highlight_ : (delta > 0 ? -1 : n);
    highlight_ = std::clamp(start + delta, 0, n - 1);
    list_->setCurrentRow(*highlight_);
    list_->scrollToItem(list_->item(*highlight_));
}

// A highlighted row comes first. Without one Return takes the first match, but only during a
// search, so Return in an untouched box does nothing.
void ForwardBox::submit() {
    if (highlight_ && *highlight_ < int(rows_.size())) {
        tap(rows_[std::size_t(*highlight_)]);
        return;
    }
    if (!picking_.searchText.isEmpty() && !rows_.empty()) tap(rows_.front());
}

// Returns true when the key is used up. Escape undoes one level at a time: first the query, then
// the forum, then the box itself. Letters give false and go on to the field. eventFilter calls
// this for the search field and the list, keyPressEvent for keys that a child leaves unhandled.
bool ForwardBox::handleKey(QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    switch (key->key()) {
    case Qt::Key_Escape:
        if (!search_->text().isEmpty()) search_->clear();
        else if (picking_.forum) back();
        else reject();
        return true;
    case Qt::Key_Down: move(1); return true;
    case Qt::Key_Up: move(-1); return true;
    default: break;
    }
    if (enter) {
        submit();
        return true;
    }
    return false;
}

// Sees the events of the watched children and of the parent's window before they do; returning
// true ends an event here. The filter is already installed while the constructor is still making
// widgets, hence the null checks on comment_ and list_.
bool ForwardBox::eventFilter(QObject* watched, QEvent* event) {
    if (comment_ && watched == comment_->field() && event->type() == QEvent::KeyPress) {
        // In the comment only Return counts: it sends as the send setting
        // says, Shift+Return breaks the line.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        const bool command = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const bool byCtrl = uses_.settings().sendByCtrlEnter;
        // With sendByCtrlEnter on, Ctrl+Return sends and plain Return goes on to the field; with
        // it off, plain Return sends. Ctrl+Shift+Return sends in both cases.
        if ((command && shift) || (byCtrl ? command && !shift : !command && !shift)) {
            send();
            return true;
        }
        return false;
    }
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Ctrl+click adds the chat to the chosen ones (or takes it out), as
        // the row's menu does; where nothing can be chosen it is a click.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
            QListWidgetItem* item = list_->itemAt(mouse->position().toPoint());
            const int row = item ? list_->row(item) : -1;
            if (row >= 0 && row < int(rows_.size())) {
                const ChatSummaryPtr chat = rows_[std::size_t(row)];
                if (choosable(*chat)) toggle(chat);
                else tap(chat);
            }
            // Ended here even where no row was hit. Passed on, the release would also make the
            // list emit itemClicked, and the same chat would be handled twice.
            return true;
        }
    }
    if (list_ && watched == list_->viewport() && event->type() == QEvent::Leave && highlight_) {
        // A pointer that leaves the list takes the highlight with it.
        highlight_.reset();
        list_->setCurrentRow(-1);
        list_->viewport()->update();
    }
    if (list_ && watched == list_ && event->type() == QEvent::Resize) measureEdges();
    // The window's height caps the box in fitHeight, so a resize can lower or lift that cap.
    if (event->type() == QEvent::Resize && parentWidget() && watched == parentWidget()->window() && watched != this)
        fitHeight();
    // The chips wrap by the width of select_, which is settled only when the layout has run. The
    // event still goes on to the scroll area.
    if (watched == select_ && event->type() == QEvent::Resize) {
        placeField();
        return false;
    }
    // Arrows, Escape and Return pressed in the search field act on the list while the focus stays
    // in the field; other keys go on to the field.
    if ((watched == search_ || watched == list_) && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void ForwardBox::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) return;
    QDialog::keyPressEvent(event);
}

// Gathers the box's dependencies, so that ForwardBox itself does not need the container. The
// service, feeds, clock and caches are read once here, while service accounts, verified people and
// settings are handed over as watched sources, which the box asks or follows itself.
ForwardBox::Uses forwardBoxUsesOf(ProviderContainer& container) {
    ForwardBox::Uses uses;
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.folders = container.read(folderChangesProvider);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.ticker = container.read(animationTickerProvider);
    uses.clock = container.read(clockProvider);
    uses.avatars = container.read(avatarCacheProvider);
    uses.serviceAccounts = watched(container, serviceAccountsProvider);
    uses.verifiedPeople = watched(container, verifiedPeopleProvider);
    uses.settings = watched(container, settingsProvider);
    return uses;
}

// result_ is filled only when picking_ finishes, so a box closed by Cancel or Escape yields the
// value result_ began with. The box is made on the heap because it has to live on while this
// coroutine is suspended.
QCoro::Task<std::optional<ForwardChoice>> showForwardBox(QWidget* parent, ForwardBox::Uses uses, bool many) {
    auto* box = new ForwardBox(std::move(uses), many, parent);
    co_return co_await openAndWait(box, [](ForwardBox& b) { return b.result(); });
}

} // namespace tolm
