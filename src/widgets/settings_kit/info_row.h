#pragma once
// A value with a caption, both wrapped, in a card of rows.

#include "widgets/settings_kit/tap_row.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tolm {

class LongPress;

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

} // namespace tolm
