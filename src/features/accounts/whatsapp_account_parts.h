#pragma once
// Pieces the WhatsApp and Instagram account pages and the pairing-code
// login share: the filled accent button that turns into a small spinner
// while its action runs, the small turning spinner itself, the red error
// line and a wrapped text block.

#include "base/feed.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tolm::accounts {

// A spinner of the given side and stroke, turning while shown; in the
// accent colour unless told another.
class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    using Tint = QColor (*)(const Theme& theme);
    SmallSpinner(int side, double stroke, Tint tint = nullptr, QWidget* parent = nullptr);
    double angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double stroke_;
    Tint tint_;
    double angle_ = 0;
    Subscription frames_;
};

// A filled button: 48 high, corner radius 10, accent fill, the label in
// the colour on accent; while busy a 20-px spinner stands in for the
// label and the button is disabled.
class FilledButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilledButton(QString label, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    SmallSpinner* spinner() const { return spinner_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool busy_ = false;
    SmallSpinner* spinner_;
};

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
    SmallSpinner* spinner_;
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
