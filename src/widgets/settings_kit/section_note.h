#pragma once
// The text under a card of rows.

#include <QSize>
#include <QString>
#include <QWidget>

namespace tolm {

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

} // namespace tolm
