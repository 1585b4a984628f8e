#pragma once
// The caption over a card of rows.

#include <QSize>
#include <QString>
#include <QWidget>

namespace tolm {

// A block 47 high: 7 above, then 40 with the text at the bottom start,
// padded 18 at both sides and 8 below, one line, cut with an ellipsis.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace tolm
