#pragma once
// The rows that share one frame: the plain row with its value, the option
// of a single choice, and the frame itself with its layout.

#include "widgets/settings_kit/tap_row.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace tolm {

// Where the parts of a row of the shared frame go, for a row of the given
// width: the leading slot (18 + 28 + 18) or a 21 start, the text column,
// 12 before the trailing part, the end space.
struct RowFrameLayout {
    double height = kSettingsKitMetrics.rowHeight;
    QRectF leadingSlot;  // empty without a leading part
    QRectF title;
    QRectF subtitle;     // empty without a subtitle
    QRectF trailing;     // empty without a trailing part
};
RowFrameLayout layoutRowFrame(double width, bool hasSubtitle, bool hasLeading, std::optional<QSizeF> trailing,
                              double endPadding, const Theme& theme);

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

} // namespace tolm
