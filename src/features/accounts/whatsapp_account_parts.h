#pragma once
// Pieces the WhatsApp and Instagram account pages and the pairing-code
// login share: the floating Next button, the red error line and a wrapped
// text block.

#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QMargins>
#include <QString>
#include <QWidget>

class QLabel;

namespace tolm {
class BusyRing;
}

namespace tolm::accounts {

// The floating Next button of a login page: a pill in the accent colour
// with its label and a forward arrow; while busy a 24-px spinner (stroke
// 2.5) in the colour on accent, disabled.
class NextFab : public QAbstractButton {
    Q_OBJECT
public:
    explicit NextFab(QString label, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool busy_ = false;
    BusyRing* spinner_;
};

// A wrapped text in a style and colour role, with padding; centred or from
// the start.
QLabel* pageText(const QString& text, const TextStyle& style, const QColor& color, bool centred, QMargins padding,
                 QWidget* parent);

// The red line of a failed connect, reconnect or disconnect: 21 at the
// sides, 10 on top.
QLabel* errorLine(const QString& text, const QString& key, bool centred, const Theme& theme, QWidget* parent);

// Wraps a widget with side padding (and optional top padding).
QWidget* padded(QWidget* child, QMargins margins, QWidget* parent);

} // namespace tolm::accounts
