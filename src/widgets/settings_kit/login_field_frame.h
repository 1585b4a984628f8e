#pragma once
// The outlined field of the phone logins, its label floated on the border.

#include "widgets/theme/theme.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace tolm::accounts {

// The outlined field: 8-px corners, the label floated on the top border.
struct LoginFieldLook {
    double borderWidth = 1;
    QColor border;
    QColor label;
    bool operator==(const LoginFieldLook&) const = default;
};
// Unfocused: 1 px in the outline colour; focused: 2 px in the accent colour;
// refused: the danger colour for both and for the label; otherwise the label
// is accent while focused and secondary text while not.
LoginFieldLook loginFieldDecoration(const Theme& theme, bool focused, bool refused = false);

// A frame drawn with loginFieldDecoration around the widgets put in its
// content row; it looks focused while any widget inside it has the focus.
class LoginFieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit LoginFieldFrame(QString label, QWidget* parent = nullptr);

    void setRefused(bool refused);
    bool refused() const { return refused_; }
    const QString& label() const { return label_; }
    // Whether a widget inside has the focus.
    bool focusInside() const;
    LoginFieldLook look() const;
    // The inner area where the frame's content goes.
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    bool refused_ = false;
    QWidget* content_;
};

} // namespace tolm::accounts
