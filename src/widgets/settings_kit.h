#pragma once
// The elements every settings-style page is built from: the page frame with
// its top bar, the scrolling list of grouped blocks (header, card of rows,
// note, gap), the rows that share one frame (plain row, single choice,
// value with caption), the action row of sheets and menus, the avatar with
// its network badge and the centred header of account and profile pages.
// They hold no data of their own: the owning page sets what they show and
// what a tap does.

#include "base/feed.h"
#include "content/model_enums.h"
#include "widgets/glyphs.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPainterPath>
#include <QRectF>
#include <QScrollArea>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QToolButton;
class QVBoxLayout;

namespace tolm {

class LongPress;

// ---- page frame

// A page in the grouped page background, its top bar of the same colour
// (one surface): the back arrow (unless a top-level page or nothing to go
// back to), the title, the actions at the end and, while busy, a 2-px
// running line under the bar.
class GroupedScaffold : public QWidget {
    Q_OBJECT
public:
    explicit GroupedScaffold(QString title, QWidget* parent = nullptr);
    ~GroupedScaffold() override;

    void setTitle(const QString& title);
    // A tab or pane root: no back arrow, the title 22 from the start edge.
    void setTopLevel(bool topLevel);
    // Whether the page has somewhere to go back to (a pushed page has).
    void setCanGoBack(bool canGoBack);
    // The page content, as a rule a GroupedList; the frame takes it.
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    // An element at the end of the top bar (after those added before).
    void addAction(QWidget* action);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // The floating action button, at the bottom end corner over the body.
    void setFab(QWidget* fab);

    QWidget* bar() const { return bar_; }
    QToolButton* backButton() const { return back_; }
    const QString& title() const { return titleText_; }
    // Where the title is drawn in the bar.
    QRectF titleRect() const;
    // The running line; shown only while busy.
    QWidget* busyLine() const { return busyLine_; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Bar;
    void layoutBar();
    void placeFab();
    QWidget* bar_;
    QToolButton* back_;
    QString titleText_;
    QWidget* actions_;
    QWidget* busyLine_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QWidget* fab_ = nullptr;
    bool topLevel_ = false;
    bool canGoBack_ = true;
    bool busy_ = false;
};

// The indeterminate progress line of a busy page: a segment running along
// the track while shown, still while hidden.
class BusyLine : public QWidget {
    Q_OBJECT
public:
    explicit BusyLine(QWidget* parent = nullptr);
    ~BusyLine() override;
    // Where the running segment is, as a fraction of the width (0..1 each).
    std::pair<double, double> segment() const;
    // Moves the line on by ms (the frame ticker calls it; tests too).
    void advance(double ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double phase_ = 0;  // 0..1 over one sweep
    Subscription frames_;
};

// The scrolling column of a grouped page: blocks stacked top to bottom, the
// page background showing through.
class GroupedList : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedList(QWidget* parent = nullptr);
    // Adds block under the ones before; the list takes it.
    template <class W>
    W* add(W* block) {
        addBlock(block);
        return block;
    }
    QWidget* content() const { return content_; }

private:
    void addBlock(QWidget* block);
    QWidget* content_;
    QVBoxLayout* column_;
};

// ---- blocks

// A card of rows 12 in from the page's sides, radius 16, in the card colour;
// with a divider inset, a hairline under every row but the last, from the
// inset to the card's right edge. Its inner box is keyed "section-card".
class SectionCard : public QWidget {
    Q_OBJECT
public:
    explicit SectionCard(std::optional<double> dividerInset = std::nullopt, QWidget* parent = nullptr);
    // Adds row under the rows before, stretched to the card's width.
    template <class W>
    W* add(W* row) {
        addRow(row);
        return row;
    }
    QWidget* box() const { return box_; }
    std::optional<double> dividerInset() const { return dividerInset_; }
    // The hairlines as drawn, in the box's coordinates.
    std::vector<QRectF> hairlines() const;

    static constexpr double kMargin = 12;
    static constexpr double kRadius = 16;

private:
    void addRow(QWidget* row);
    QWidget* box_;
    QVBoxLayout* rows_;
    std::optional<double> dividerInset_;
};

// The shape of the card a row stands in, in the row's coordinates (empty
// when the row is not in a card); rows clip their tap feedback to it.
QPainterPath cardShapeAt(const QWidget* row);
// The pressed feedback of a row: the splash over the row, kept inside its card.
void paintRowFeedback(QPainter& painter, const QWidget* row);

// A block 47 high: 7 above, then 40 with the text at the bottom start,
// padded 18 at both sides and 8 below, one line, cut with an ellipsis.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override { return {200, 47}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A wrapped text of a page in a style and colour of the theme, padded.
QLabel* pageLabel(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                  QMargins padding, QWidget* parent = nullptr);

// Text under a card without a line limit, padded 21 at the sides, 10 above
// and 16 below.
class SectionNote : public QWidget {
    Q_OBJECT
public:
    explicit SectionNote(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// An empty space 12 high between blocks.
class SectionGap : public QWidget {
    Q_OBJECT
public:
    explicit SectionGap(QWidget* parent = nullptr);
};

// ---- rows

// Where the parts of a row of the shared frame go, for a row of the given
// width: the leading slot (18 + 28 + 18) or a 21 start, the text column,
// 12 before the trailing part, the end space.
struct RowFrameLayout {
    double height = 50;
    QRectF leadingSlot;  // empty without a leading part
    QRectF title;
    QRectF subtitle;     // empty without a subtitle
    QRectF trailing;     // empty without a trailing part
};
RowFrameLayout layoutRowFrame(double width, bool hasSubtitle, bool hasLeading, std::optional<QSizeF> trailing,
                              double endPadding, const Theme& theme);

// A row that is a button only once it has a tap action: without one it takes
// no focus and leaves the press to what holds it; Return and Enter tap it.
class TapRow : public QAbstractButton {
public:
    explicit TapRow(QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return static_cast<bool>(onTap_); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};

// The row frame shared by every settings row: 50 high, 60 with a subtitle;
// one tap target with the splash while pressed; without a tap action it
// does not react.
class SettingsRowFrame : public TapRow {
    Q_OBJECT
public:
    SettingsRowFrame(QString title, std::optional<QString> subtitle, double endPadding, QWidget* parent = nullptr);

    const QString& title() const { return titleText_; }
    const std::optional<QString>& subtitle() const { return subtitle_; }
    void setTitle(const QString& title);
    void setSubtitle(std::optional<QString> subtitle);
    // Replaces the title style's colour (danger for destructive rows, accent
    // for action rows).
    void setTitleColor(std::optional<QColor> color);
    // Centred in the 28-px slot at the start; the row takes it.
    void setLeading(QWidget* leading);
    QWidget* leading() const { return leading_; }
    // At the end, 12 after the text; the row takes it.
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return trailing_; }

    RowFrameLayout frameLayout() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The row's texts in their styles; rows with other trailing parts draw on top.
    void paintTexts(QPainter& painter, const RowFrameLayout& layout);

private:
    void relayout();
    QString titleText_;
    std::optional<QString> subtitle_;
    std::optional<QColor> titleColor_;
    double endPadding_;
    QWidget* leading_ = nullptr;
    QWidget* trailing_ = nullptr;
    std::function<void()> onTap_;
};

// The common tappable row: title, optional subtitle, leading part and a
// short value at the end (no wider than 160, cut with an ellipsis).
class SettingsRow : public SettingsRowFrame {
    Q_OBJECT
public:
    SettingsRow(QString title, std::optional<QString> subtitle = std::nullopt, QWidget* parent = nullptr);
    void setValue(std::optional<QString> value);
    std::optional<QString> value() const;
    // The value's element (none without a value).
    QWidget* valueLabel() const { return trailing(); }

    static constexpr double kValueMaxWidth = 160;
};

// One option of a single choice: the check mark in the accent colour at the
// end only while selected.
class ChoiceTile : public SettingsRowFrame {
    Q_OBJECT
public:
    ChoiceTile(QString title, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // The key of the check mark, so that the chosen option can be found.
    void setCheckKey(const QString& key);

protected:
    void nextCheckState() override {}

private:
    bool selected_ = false;
    QString checkKey_;
};

// A value with a caption, both wrapped up to their line limits: at least 50
// high (60 with a caption), 9 above and below. A long press (finger or pen,
// 400 ms) runs its action, then the device vibrates.
class InfoRow : public TapRow {
    Q_OBJECT
public:
    InfoRow(QString value, std::optional<QString> caption = std::nullopt, QWidget* parent = nullptr);
    ~InfoRow() override;

    void setValue(const QString& value);
    const QString& valueText() const { return valueText_; }
    void setCaption(std::optional<QString> caption);
    // Replaces the value style's colour (a state shown in the success or
    // danger colour, an action in the accent colour).
    void setValueColor(std::optional<QColor> color);
    QColor valueColor() const;
    void setMaxLines(int lines);
    void setCaptionMaxLines(int lines);
    void setLeading(QWidget* leading);
    // Starts the texts past the leading slot without a leading part, so a
    // row lines up with a led row above it in the same card.
    void setLeadingSpace(bool on);
    void setTrailing(QWidget* trailing);
    void setOnLongPress(std::function<void()> onLongPress);
    bool hasLongPress() const { return longPress_ != nullptr; }
    // Where the value and the caption start.
    double textStart() const;

    // The value's and the caption's lines as drawn at width.
    QStringList valueLines(double width) const;
    QStringList captionLines(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textWidth(double width) const;
    void relayout();
    QString valueText_;
    std::optional<QString> caption_;
    std::optional<QColor> valueColor_;
    int maxLines_ = 1;
    int captionMaxLines_ = 3;
    bool leadingSpace_ = false;
    QWidget* leading_ = nullptr;
    QWidget* trailing_ = nullptr;
    LongPress* longPress_ = nullptr;
};

// The lines of text at width in font, no more than maxLines, the last one
// cut with an ellipsis when the text goes on.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines);

// The 28-px gradient tile of settings rows with its glyph.
class IconSquare : public QWidget {
    Q_OBJECT
public:
    IconSquare(Glyph glyph, int index, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    int index_;
};

// A plain 24-px glyph in a colour of the theme in force (the icon colour
// unless told), read when it paints.
class RowGlyph : public QWidget {
    Q_OBJECT
public:
    using Tint = QColor (*)(const Theme& theme);
    RowGlyph(Glyph glyph, Tint tint = nullptr, QWidget* parent = nullptr);
    Glyph glyph() const { return glyph_; }
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    Tint tint_;
};

// ---- sheets and menus

// An action row of a bottom sheet or menu: 48 high, 16 at the sides, the
// icon, 20 space, the label; destructive rows in the danger colour, else
// highlighted ones in the accent colour.
class SheetRow : public QAbstractButton {
    Q_OBJECT
public:
    SheetRow(Glyph icon, QString label, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    void setDestructive(bool destructive);
    void setHighlighted(bool highlighted);
    void setTrailing(QWidget* trailing);
    QColor iconColor() const;
    QColor labelColor() const;
    QSize sizeHint() const override { return {240, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Glyph icon_;
    QString label_;
    bool destructive_ = false;
    bool highlighted_ = false;
    QWidget* trailing_ = nullptr;
    std::function<void()> onTap_;
};

// ---- avatars and headers

// A round avatar of side size with the network badge over its edge at 45°
// towards the bottom end corner: badge side 0.36 × size. The badge may stand
// out of the size × size box, so the widget is a little larger.
class WithTelegramBadge : public QWidget {
    Q_OBJECT
public:
    WithTelegramBadge(double size, QWidget* child, ChatNetwork network, std::optional<QColor> badgeColor = std::nullopt,
                      QWidget* parent = nullptr);
    double avatarSize() const { return size_; }
    QWidget* child() const { return child_; }
    QWidget* badge() const { return badge_; }
    // The badge's box relative to the avatar's top-left corner.
    static QRectF badgeRect(double size);

private:
    double size_;
    QWidget* child_;
    QWidget* badge_;
};

// The large centred header of account and profile pages (s = avatar size,
// s + 98 high): the avatar 11 from the top with an optional camera button on
// its lower right edge, the name line at s + 36.33, the subtitle line at
// s + 66.
class ProfileHeader : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        std::optional<QString> subtitle;
        bool subtitleActive = false;
        double avatarSize = 90;
        std::function<void()> onTap;
        std::function<void()> onChangePhoto;
        QString changePhotoKey;
        QString avatarKey;
        std::function<void()> onAvatarTap;
        std::optional<QString> avatarLabel;
        QString titleKey;
        std::function<void()> onTitleTap;
        std::optional<QString> verifiedLabel;
    };
    // avatar: the round avatar element (the header takes it).
    ProfileHeader(QWidget* avatar, Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    QWidget* avatarArea() const { return avatarArea_; }
    QWidget* avatar() const { return avatar_; }
    QAbstractButton* cameraButton() const { return camera_; }
    // The name line's tap target (keyed titleKey) holding the name, keyed
    // "profile-title", and the verified badge, keyed "profile-verified".
    QWidget* titleLine() const { return titleLine_; }
    QWidget* subtitleLine() const { return subtitleLine_; }
    // Where the name and the subtitle lines start, from the header's top.
    static double titleTop(double avatarSize) { return avatarSize + 36.33; }
    static double subtitleTop(double avatarSize) { return avatarSize + 66; }
    static double blockHeight(double avatarSize) { return avatarSize + 98; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutParts();
    Options options_;
    QWidget* avatarArea_;
    QWidget* avatar_;
    QAbstractButton* camera_ = nullptr;
    QWidget* titleLine_;
    QWidget* name_;
    QWidget* verified_ = nullptr;
    QWidget* subtitleLine_ = nullptr;
};

} // namespace tolm
