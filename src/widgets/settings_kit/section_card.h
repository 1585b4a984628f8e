#pragma once
// The rounded card a group of rows stands in, and the shape rows clip their
// pressed feedback to.

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QVBoxLayout;

namespace tolm {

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

} // namespace tolm
